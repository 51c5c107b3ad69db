// Small helpers shared by engine tests: a temporary directory, file bytes, a
// started engine for the length of a test, and little-endian reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
// inMemory puts it on /dev/shm where there is one: for files whose syncs
// prove nothing, such as the images a crash simulation writes out.
class TempDir {
  public:
    TempDir() : TempDir(false) {}
    explicit TempDir(bool inMemory);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The bytes of a file (empty when it does not exist) and whether it exists.
std::vector<std::uint8_t> FileBytes(const std::string& path);
bool FileThere(const std::string& path);
void FileBytesWrite(const std::string& path, const std::vector<std::uint8_t>& bytes);

// EngineStart(2^30 + 20000, 0) for its lifetime with the default heap
// budget; EngineStop and a budget reset at the end.
class StartedEngine {
  public:
    StartedEngine();
    ~StartedEngine();
    StartedEngine(const StartedEngine&) = delete;
    StartedEngine& operator=(const StartedEngine&) = delete;
};

inline std::int32_t LeI32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::int32_t(std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) |
                        (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24));
}
inline std::uint16_t LeU16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}
