/*
 * Collects output in a hidden temporary file and renames it over the target, or writes straight to
 * standard output or a special file. Open picks the way and sets direct_, Write passes bytes to
 * file_, and Commit finishes according to direct_. Errors go through Fail, which records the
 * message and drops the temporary file; once failed_ is set, Write and Commit refuse. temporary_
 * holds a name only while there is a file to remove, so Drop can run at any point, also from the
 * destructor.
 */
#include "reports/text/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/files/file_services.h"
#include "reports/text/catalog_files.h"

namespace {

FileServices& Svc() {
    return FileServicesActive();
}

// "out/a.txt" gives "out", "a.txt" gives "." and "/a.txt" gives "/", so the result can always be
// opened as a directory.
std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory in words for a message, from the name the user gave.
std::string DirectoryShown(const std::string& shown) {
    auto slash = shown.rfind('/');
    if (slash == std::string::npos) return "the current directory";
    return "the directory " + (slash == 0 ? std::string("/") : shown.substr(0, slash));
}

bool PermissionError(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// Where a name that does not exist will be created: through its symbolic
// links, one after another, to the name the last of them leads to.
std::string LinkTargetNew(std::string path) {
    // The limit ends the walk when links lead round in a circle.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        // readlink cuts a long target without an error, so a completely filled buffer is taken as
        // possibly cut and not followed.
        if (n <= 0 || size_t(n) >= sizeof buffer) break;
        const std::string next(buffer, size_t(n));
        // A relative target counts from the link's own directory: "out/a" pointing to "../b"
        // becomes "out/../b".
        path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
    }
    return path;
}

}  // namespace

OutputFile::OutputFile(std::string path, std::string shownName)
    : path_(std::move(path)), shown_(std::move(shownName)) {
    standardOutput_ = path_.empty() || path_ == "-";
    if (shown_.empty()) shown_ = standardOutput_ ? "standard output" : path_;
}

OutputFile::~OutputFile() {
    if (!committed_) Drop();
}

// Returns false so that callers can return its result directly. With `what` empty the system's
// text follows the colon alone; otherwise it stands in brackets after `what`. An `err` of 0 is
// reported as EIO, so ErrorNumber() is never 0 after a failure.
bool OutputFile::Fail(const std::string& what, int err) {
    failed_ = true;
    errorNumber_ = err != 0 ? err : EIO;
    error_ = "cannot write " + shown_ + ": " + what + (what.empty() ? "" : " (") +
             std::strerror(errorNumber_) + (what.empty() ? "" : ")");
    Drop();
    return false;
}

void OutputFile::Drop() {
    file_.Abandon();
    if (!temporary_.empty()) Svc().unlink(temporary_.c_str());
    temporary_.clear();
}

// An earlier failure keeps its own message, and a committed file stays as it is; otherwise
// ECANCELED is recorded, which makes later calls to Write and Commit fail.
void OutputFile::Discard() {
    Drop();
    if (!failed_ && !committed_) {
        failed_ = true;
        errorNumber_ = ECANCELED;
        error_ = shown_ + " was abandoned";
    }
}

bool OutputFile::Open() {
    if (standardOutput_) {
        file_.Attach(STDOUT_FILENO);
        direct_ = true;
        return true;
    }
    // The tables, settings and help file beside the program are never replaced.
    if (CatalogFileIs(path_)) {
        failed_ = true;
        errorNumber_ = EPERM;
        error_ = shown_ + " is one of the catalogue's own files; it is not written over";
        return false;
    }
    std::string target = path_;
    struct stat info {};
    bool exists = Svc().stat(path_.c_str(), &info) == 0;
    // ENOENT covers a new name and also a symbolic link whose target does not exist; LinkTargetNew
    // tells them apart below.
    if (!exists && errno != ENOENT) return Fail("", errno);
    if (exists && !S_ISREG(info.st_mode)) {
        int fd;
        do {
            // Opening a FIFO can wait for a reader, and a signal may interrupt that wait. O_NOCTTY
            // keeps a terminal opened here from becoming the controlling one.
            fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR && !(stopRequested_ && stopRequested_()));
        if (fd < 0) return Fail("", errno);
        file_.Attach(fd, true);
        direct_ = true;
        return true;
    }
    if (exists) {
        // Written beside the file itself when the name is a symbolic link.
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        // The rename needs write permission on the directory only, so without this test a
        // read-only file would be replaced.
        if (::access(target.c_str(), W_OK) != 0 && PermissionError(errno))
            return Fail("the file is not writable", errno);
    } else {
        target = LinkTargetNew(path_);
        // The check at the top cannot identify a target that does not exist yet, since it then
        // goes by the link's own name. The resolved name is therefore checked again.
        if (target != path_ && CatalogFileIs(target)) {
            failed_ = true;
            errorNumber_ = EPERM;
            error_ = shown_ + " leads to one of the catalogue's own files; it is not written over";
            return false;
        }
    }
    // Commit renames onto path_, so it must name the link's target; otherwise the rename would
    // replace the link itself.
    path_ = target;
    mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    std::string directory = DirectoryOf(target), base = BaseOf(target);
    // Mixing in the process number gives programs started at the same moment different names.
    auto seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (std::uint64_t(::getpid()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string suffix;
        // The seed runs on through all attempts, so a retry gets a new suffix. The upper bits are
        // used because the low bits of such a generator repeat quickly.
        for (int i = 0; i < 6; ++i, seed = seed * 6364136223846793005ULL + 1442695040888963407ULL)
            suffix += letters[(seed >> 33) % 36];
        std::string candidate = directory + "/." + base + "." + suffix;
        if (file_.Create(candidate, mode, true)) {
            temporary_ = candidate;
            // The old file's permissions, whatever the umask.
            if (exists) ::fchmod(file_.Descriptor(), mode);
            return true;
        }
        const int err = file_.Error();
        // Only a name already taken is worth another try; other errors would come back with any
        // suffix.
        if (err == EEXIST) continue;
        if (PermissionError(err)) return Fail(DirectoryShown(shown_) + " is not writable", err);
        return Fail("", err);
    }
    return Fail("no free name for a temporary file", EEXIST);
}

bool OutputFile::Write(std::string_view bytes) {
    if (failed_) return false;
    if (!file_.Write(bytes)) return Fail("", file_.Error());
    return true;
}

bool OutputFile::Commit() {
    if (failed_) return false;
    if (committed_) return true;
    if (!file_.Flush()) return Fail("", file_.Error());
    if (direct_) {
        // A special file is closed (standard output only flushed).
        if (!file_.Close()) return Fail("", file_.Error());
        committed_ = true;
        return true;
    }
    // The data must be on disk before the rename; otherwise a crash could leave the name on an
    // incomplete file, with the old one gone.
    if (!file_.Sync()) return Fail("committing it to disk failed", file_.Error());
    if (!file_.Close()) return Fail("closing it failed", file_.Error());
    if (Svc().rename(temporary_.c_str(), path_.c_str()) != 0)
        return Fail("putting it in place failed", errno);
    // Cleared first, so that a Fail from the directory sync below has nothing to unlink. In that
    // case Commit returns false although Replaced() is true.
    temporary_.clear();
    replaced_ = true;
    committed_ = true;
    // The rename itself is made durable; a file system that cannot sync a
    // directory (EINVAL) is taken as it is.
    int dir = Svc().open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (dir < 0) return Fail("it is in place, but syncing its directory failed", errno);
    int rc = Svc().fsync(dir);
    // Saved at once, because the close may change errno.
    int err = errno;
    Svc().close(dir);
    if (rc != 0 && err != EINVAL)
        return Fail("it is in place, but syncing its directory failed", err);
    return true;
}
