// See sync_count.h. The C library's entry points are found once with
// dlsym(RTLD_NEXT); the counts are atomic although the benchmarks run on one
// thread, since a library may sync from a thread of its own.
#include "bench/sync_count.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<std::int64_t> all{0};
std::atomic<std::int64_t> directories{0};

using SyncCall = int (*)(int);

SyncCall Next(const char* name) {
    return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
}

void Count(int fd) {
    ++all;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) ++directories;
}

int Forward(SyncCall call, int fd) {
    if (call == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    return call(fd);
}

}  // namespace

extern "C" int fsync(int fd) {
    static const SyncCall next = Next("fsync");
    Count(fd);
    return Forward(next, fd);
}

extern "C" int fdatasync(int fd) {
    static const SyncCall next = Next("fdatasync");
    Count(fd);
    return Forward(next, fd);
}

namespace bench {

SyncCounts SyncCountsNow() {
    return {all.load(), directories.load()};
}

}  // namespace bench
