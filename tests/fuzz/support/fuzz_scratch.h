// What every fuzz target needs around the code it feeds: one scratch
// directory per process (removed at exit), whole-file reads and writes, a
// hard stop that libFuzzer records as a crash, and a watch over every path
// the engine's file layer reaches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// A fresh directory under $TMPDIR when that is short enough (table file
// names are limited to 64 characters), else under /tmp.
const std::string& ScratchDirectory();
std::string ScratchPath(std::string_view name);

std::vector<std::uint8_t> FileRead(const std::string& path);
bool FileExists(const std::string& path);
void FileWrite(const std::string& path, const std::uint8_t* data, std::size_t size);
inline void FileWrite(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FileWrite(path, bytes.data(), bytes.size());
}
void FileRemove(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> DirectoryNames(const std::string& path);

// Prints the finding and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);
inline void Expect(bool condition, const std::string& what) {
    if (!condition) Fail(what);
}

// The engine's result as "ok" or "code N", for messages.
std::string StatusText();
// Fails unless the engine's status is ok or one of the codes.
void ExpectStatus(std::initializer_list<std::uint16_t> codes, const std::string& operation);

// While it lives, every path the file layer opens, examines, lists, deletes
// or renames must be the directory itself or one of `names` in it (compared
// without letter case, as the file layer finds names), and no write may end
// beyond the largest file offset the engine allows. Anything else stops the
// process with the path or offset in the message. Syncs to disk are skipped.
class PathWatch {
  public:
    PathWatch(std::string directory, std::vector<std::string> names);
    ~PathWatch();
    PathWatch(const PathWatch&) = delete;
    PathWatch& operator=(const PathWatch&) = delete;

  private:
    struct Scope;
    std::unique_ptr<Scope> scope_;
};

}  // namespace fuzz
