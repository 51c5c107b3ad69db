// The POSIX routines behind the file layer, and the table in force.
//
// renameNoReplace uses renameat2(RENAME_NOREPLACE); on a file system that does
// not offer it, link + unlink gives the same guarantee (link never replaces).
#include "engine/files/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Repeats a call that an arriving signal interrupted.
template <typename Call>
int Repeated(Call call) {
    int rc;
    do rc = call();
    while (rc < 0 && errno == EINTR);
    return rc;
}

int RenameNoReplacePosix(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::link(from, to) != 0) return -1;
    if (::unlink(from) != 0) {
        int saved = errno;
        ::unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

int ListDirectoryPosix(const char* directory, std::vector<std::string>& names) {
    DIR* dir = ::opendir(directory);
    if (dir == nullptr) return -1;
    names.clear();
    errno = 0;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        names.emplace_back(entry->d_name);
    }
    int saved = errno;
    ::closedir(dir);
    errno = saved;
    return saved == 0 ? 0 : -1;
}

}  // namespace

FileServices FileServicesPosix() {
    FileServices s;
    s.open = [](const char* path, int flags, mode_t mode) {
        int fd;
        do fd = ::open(path, flags | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        return fd;
    };
    s.close = [](int fd) { return ::close(fd); };
    s.pread = [](int fd, void* buffer, std::size_t count, off_t offset) {
        ssize_t n;
        do n = ::pread(fd, buffer, count, offset);
        while (n < 0 && errno == EINTR);
        return n;
    };
    s.pwrite = [](int fd, const void* buffer, std::size_t count, off_t offset) {
        ssize_t n;
        do n = ::pwrite(fd, buffer, count, offset);
        while (n < 0 && errno == EINTR);
        return n;
    };
    s.length = [](int fd) -> off_t {
        struct stat info;
        if (::fstat(fd, &info) != 0) return -1;
        return info.st_size;
    };
    s.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
    // The termination signals are caught without restarting calls, so every
    // call that may be interrupted is repeated (close never is: Linux has
    // released the descriptor by then).
    s.truncate = [](int fd, off_t length) {
        return Repeated([&] { return ::ftruncate(fd, length); });
    };
    s.fsync = [](int fd) { return Repeated([&] { return ::fsync(fd); }); };
    s.fdatasync = [](int fd) { return Repeated([&] { return ::fdatasync(fd); }); };
    s.unlink = [](const char* path) { return ::unlink(path); };
    s.renameNoReplace = RenameNoReplacePosix;
    s.rename = [](const char* from, const char* to) { return ::rename(from, to); };
    s.stat = [](const char* path, struct stat* info) { return ::stat(path, info); };
    s.listDirectory = ListDirectoryPosix;
    s.dup = [](int fd) { return ::dup(fd); };
    s.flock = [](int fd, int operation) { return ::flock(fd, operation); };
    return s;
}

// Never destroyed, so that the program-end handler can still close files at
// exit, whenever the table first came into use.
FileServices& FileServicesActive() {
    static auto* active = new FileServices(FileServicesPosix());
    return *active;
}

FileServicesScope::FileServicesScope(FileServices services)
    : previous_(std::exchange(FileServicesActive(), std::move(services))) {}

FileServicesScope::~FileServicesScope() {
    FileServicesActive() = std::move(previous_);
}
