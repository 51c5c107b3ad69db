// The replaceable table of system services through which the file layer
// reaches the disk, and the POSIX routines it holds by default.
//
// Protocol: every entry behaves like the POSIX call it stands for: it returns
// -1 (or a negative count) and leaves the reason in errno when it fails. The
// file layer calls nothing else, so a test that installs a table of its own
// (see FileServicesScope) sees, and may fail, every disk access of the engine.
// The table is global, as the system's own service table is; it is replaced
// only between engine operations.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FileServices {
    // open(2): a path, O_* flags and a mode for created files; the descriptor.
    std::function<int(const char* path, int flags, mode_t mode)> open;
    std::function<int(int fd)> close;
    // pread(2) and pwrite(2): positioned transfers; the number of bytes moved.
    std::function<ssize_t(int fd, void* buffer, std::size_t count, off_t offset)> pread;
    std::function<ssize_t(int fd, const void* buffer, std::size_t count, off_t offset)> pwrite;
    // The length of an open file (fstat's st_size).
    std::function<off_t(int fd)> length;
    // fstat(2): what an open descriptor refers to (the file layer checks that
    // a file it opened is a regular file).
    std::function<int(int fd, struct stat* info)> fstat;
    std::function<int(int fd, off_t length)> truncate;
    std::function<int(int fd)> fsync;
    std::function<int(int fd)> fdatasync;
    std::function<int(const char* path)> unlink;
    // Renames without ever replacing an existing target (EEXIST then).
    std::function<int(const char* from, const char* to)> renameNoReplace;
    // rename(2), replacing the target: never used on table files, only for
    // the maintenance tool's output files, which replace an older copy whole.
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path, struct stat* info)> stat;
    // The names in a directory ("." and ".." left out).
    std::function<int(const char* directory, std::vector<std::string>& names)> listDirectory;
    std::function<int(int fd)> dup;
    // flock(2) with LOCK_EX | LOCK_NB, LOCK_SH | LOCK_NB, or LOCK_UN.
    std::function<int(int fd, int operation)> flock;
};

// The POSIX routines.
FileServices FileServicesPosix();

// The table in force.
FileServices& FileServicesActive();

// Installs a table for its lifetime and puts back the previous one after.
class FileServicesScope {
  public:
    explicit FileServicesScope(FileServices services);
    ~FileServicesScope();
    FileServicesScope(const FileServicesScope&) = delete;
    FileServicesScope& operator=(const FileServicesScope&) = delete;

  private:
    FileServices previous_;
};
