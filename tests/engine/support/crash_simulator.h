// Crash simulation for engine tests: what the files of a directory would hold
// after a power loss at any step of a run.
//
//     TempDir dir;                       // the table's files live here
//     ... create and fill a table ...
//     CrashSimulator sim(dir.path());    // snapshot of the files; recording
//     RecordAdd(table, n, record);       // the run to be cut
//     for (int k = 0; k <= sim.Steps(); ++k)
//         for (CrashMode mode : {CrashMode::keepAll, CrashMode::dropAll, CrashMode::random})
//             sim.MaterializeInto(other.path(), k, mode, seed);  // then open there
//
// Steps are the writes, truncations and commits (fsync, fdatasync) of files in
// the directory, and its creations, deletions and renames. A power loss right
// after step k keeps every file as of its last commit up to k; each write or
// truncation made since that commit is kept or dropped on its own: all kept,
// all dropped, or at random (by seed). Directory changes count as durable at
// once (the file layer syncs the directory right after each). Files opened
// before the simulator was constructed are recognised by their descriptor,
// so a table may be open already. The simulator passes every call on, so the run itself works on
// the real files; it wraps the service table in force when it is constructed and puts it back when
// destroyed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/files/file_services.h"

enum class CrashMode { keepAll, dropAll, random };

using FileImages = std::map<std::string, std::vector<std::uint8_t>>;

class CrashSimulator {
  public:
    explicit CrashSimulator(std::string directory);
    ~CrashSimulator();
    CrashSimulator(const CrashSimulator&) = delete;
    CrashSimulator& operator=(const CrashSimulator&) = delete;

    // Steps recorded so far.
    int Steps() const { return int(events_.size()); }
    // Commits recorded so far (fsync and fdatasync of files in the directory).
    int Commits() const;
    // The files (name within the directory -> bytes) after a power loss
    // right after step `step` (0: before the first).
    FileImages Materialize(int step, CrashMode mode, std::uint32_t seed = 0) const;
    // The same, written into `target` (emptied first).
    void MaterializeInto(const std::string& target, int step, CrashMode mode,
                         std::uint32_t seed = 0) const;
    // One line per step, for failure messages.
    std::string Describe(int step) const;

  private:
    enum class Kind { create, write, truncate, commit, remove, rename };
    struct Event {
        Kind kind;
        std::string name;
        std::string other;  // rename target
        std::int64_t offset = 0;
        std::vector<std::uint8_t> bytes;
        bool truncateOnCreate = false;
    };
    std::optional<std::string> NameOf(const char* path) const;
    // The name within the directory of an open descriptor, or none; a
    // descriptor opened before construction is looked up once.
    std::optional<std::string> NameOfDescriptor(int fd);
    std::string directory_;
    FileImages snapshot_;
    std::vector<Event> events_;
    std::map<int, std::optional<std::string>> openFiles_;
    FileServices inner_;
    std::optional<FileServicesScope> scope_;
};

// Reads every regular file of a directory.
FileImages DirectoryImages(const std::string& directory);
// Writes the images as files of an emptied directory.
void DirectoryWrite(const std::string& directory, const FileImages& images);
