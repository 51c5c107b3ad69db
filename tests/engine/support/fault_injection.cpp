// The fault injector: a service table that counts and fails calls before it
// hands them to the table it wraps.
#include "tests/engine/support/fault_injection.h"

#include <cerrno>

// Builds a full service table whose entries first report to Enter and then either fail with the
// errno it returns or pass the call to the table saved in inner_. Enter keeps the counters and
// picks the fault, so the arming methods only fill the lists that Enter and pwrite consult. The
// saved table must be taken before the new one is installed, or the calls would come back to
// themselves.
FaultInjector::FaultInjector() : inner_(FileServicesActive()) {
    FileServices s;
    auto fail = [](int error) {
        errno = error;
        return -1;
    };
    s.open = [this, fail](const char* path, int flags, mode_t mode) {
        if (auto e = Enter(FileCall::open)) return fail(*e);
        return inner_.open(path, flags, mode);
    };
    s.close = [this](int fd) {
        auto e = Enter(FileCall::close);
        int rc = inner_.close(fd);
        if (e) {
            // Set after the real close, which may change errno itself.
            errno = *e;
            return -1;
        }
        return rc;
    };
    s.pread = [this](int fd, void* b, std::size_t n, off_t off) -> ssize_t {
        if (auto e = Enter(FileCall::read)) {
            errno = *e;
            return -1;
        }
        return inner_.pread(fd, b, n, off);
    };
    s.pwrite = [this](int fd, const void* b, std::size_t n, off_t off) -> ssize_t {
        if (auto e = Enter(FileCall::write)) {
            errno = *e;
            return -1;
        }
        // Enter has already counted this write, so the counter is its own number. Truncations
        // share the counter: after one truncation, the first pwrite is number 2. A limit not below
        // n leaves the write whole and does not count as fired.
        auto it = shortWrites_.find(counts_[FileCall::write]);
        if (it != shortWrites_.end() && it->second < n) {
            fired_ = true;
            std::size_t keep = it->second;
            shortWrites_.erase(it);
            if (keep == 0) return 0;
            return inner_.pwrite(fd, b, keep, off);
        }
        return inner_.pwrite(fd, b, n, off);
    };
    s.length = [this](int fd) -> off_t {
        if (auto e = Enter(FileCall::length)) {
            errno = *e;
            return -1;
        }
        return inner_.length(fd);
    };
    s.fstat = [this, fail](int fd, struct stat* info) {
        if (auto e = Enter(FileCall::stat)) return fail(*e);
        return inner_.fstat(fd, info);
    };
    s.truncate = [this, fail](int fd, off_t length) {
        if (auto e = Enter(FileCall::write)) return fail(*e);
        return inner_.truncate(fd, length);
    };
    s.fsync = [this, fail](int fd) {
        if (auto e = Enter(FileCall::commit)) return fail(*e);
        return inner_.fsync(fd);
    };
    s.fdatasync = [this, fail](int fd) {
        if (auto e = Enter(FileCall::commit)) return fail(*e);
        return inner_.fdatasync(fd);
    };
    s.unlink = [this, fail](const char* path) {
        if (auto e = Enter(FileCall::unlink)) return fail(*e);
        return inner_.unlink(path);
    };
    s.renameNoReplace = [this, fail](const char* from, const char* to) {
        if (auto e = Enter(FileCall::rename)) return fail(*e);
        return inner_.renameNoReplace(from, to);
    };
    s.rename = [this, fail](const char* from, const char* to) {
        if (auto e = Enter(FileCall::rename)) return fail(*e);
        return inner_.rename(from, to);
    };
    s.stat = [this, fail](const char* path, struct stat* info) {
        if (auto e = Enter(FileCall::stat)) return fail(*e);
        return inner_.stat(path, info);
    };
    s.listDirectory = [this, fail](const char* dir, std::vector<std::string>& names) {
        if (auto e = Enter(FileCall::list)) return fail(*e);
        return inner_.listDirectory(dir, names);
    };
    s.dup = [this, fail](int fd) {
        if (auto e = Enter(FileCall::dup)) return fail(*e);
        return inner_.dup(fd);
    };
    s.flock = [this, fail](int fd, int op) {
        if (auto e = Enter(FileCall::lock)) return fail(*e);
        return inner_.flock(fd, op);
    };
    // Installed last, when every entry is filled in; from here on the engine's calls arrive at
    // this object.
    scope_.emplace(std::move(s));
}

FaultInjector::~FaultInjector() = default;

std::optional<int> FaultInjector::Enter(FileCall kind) {
    // Both counters rise even for a call that will fail, so numbers stay the same whether or not
    // faults are armed.
    int any = ++counts_[FileCall::any];
    int own = ++counts_[kind];
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        // A fault of another kind gets -1 and is skipped. With 4 opens and 2 writes done, the next
        // write has any = 7 and own = 3, so it meets FailCall(any, 7) as well as FailCall(write,
        // 3); the one armed first wins.
        int n = it->kind == FileCall::any ? any : (it->kind == kind ? own : -1);
        if (n < 0) continue;
        if (n == it->n || (it->from && n > it->n)) {
            fired_ = true;
            // Copied out first, because erasing the fault invalidates the iterator.
            int error = it->error;
            if (!it->from) faults_.erase(it);
            return error;
        }
    }
    return std::nullopt;
}

void FaultInjector::FailCall(FileCall kind, int n, int error) {
    // n is compared with the running count since construction or Reset: after 3 writes, a fault
    // armed for write 2 can no longer happen.
    faults_.push_back({kind, n, error, false});
}

void FaultInjector::FailFrom(FileCall kind, int n, int error) {
    faults_.push_back({kind, n, error, true});
}

void FaultInjector::ShortWrite(int n, std::size_t bytes) {
    shortWrites_[n] = bytes;
}

int FaultInjector::Count(FileCall kind) const {
    auto it = counts_.find(kind);
    return it == counts_.end() ? 0 : it->second;
}

void FaultInjector::Reset() {
    counts_.clear();
    faults_.clear();
    shortWrites_.clear();
    fired_ = false;
}
