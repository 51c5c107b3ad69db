/*
 * Collects output in a buffer and writes it to a temporary file beside the target, which Commit
 * syncs and renames into place, so an existing file stays whole until the new one is complete.
 * Standard output and targets that are not regular files are written directly instead. The order
 * is Open, any number of Write calls, then Commit; destruction without a commit discards the
 * temporary file. A failure is remembered and makes later writes return false.
 */
#include "tools/cadenzo_tool/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/files/file_services.h"
#include "reports/text/catalog_files.h"
#include "tools/cadenzo_tool/stop_request.h"

namespace {

constexpr std::size_t kBufferSize = 65536;

FileServices& Svc() {
    return FileServicesActive();
}

// The result can be opened as a directory in each case: "out.csv" gives ".", "/out.csv" gives "/",
// "/x/out.csv" gives "/x".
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

}  // namespace

OutputFile::OutputFile(std::string path, std::string shownName)
    : path_(std::move(path)), shown_(std::move(shownName)) {
    standardOutput_ = path_.empty() || path_ == "-";
    if (shown_.empty()) shown_ = standardOutput_ ? "standard output" : path_;
}

OutputFile::~OutputFile() {
    if (!committed_) Discard();
}

// The error number comes in by value, so the message is unaffected by what the cleanup in Discard
// does to errno. With `what` empty the system's text stands alone; otherwise it follows in
// parentheses. EPIPE also marks that the reader of a pipe has gone.
bool OutputFile::Fail(const std::string& what, int err) {
    failed_ = true;
    readerGone_ = readerGone_ || err == EPIPE;
    error_ = "cannot write " + shown_ + ": " + what + (what.empty() ? "" : " (") +
             std::strerror(err) + (what.empty() ? "" : ")");
    Discard();
    return false;
}

// Direct output has no temporary file to remove, and its descriptor is left alone. Resetting fd_
// and temporary_ makes a second call harmless, as when the destructor runs after Fail.
void OutputFile::Discard() {
    buffer_.clear();
    if (direct_) return;
    if (fd_ >= 0) Svc().close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) Svc().unlink(temporary_.c_str());
    temporary_.clear();
}

bool OutputFile::Open() {
    if (standardOutput_) {
        fd_ = STDOUT_FILENO;
        direct_ = true;
        return true;
    }
    // The tables, settings and help file beside the tool are never replaced.
    if (CatalogFileIs(path_)) {
        failed_ = true;
        error_ = shown_ + " is one of the catalogue's own files; it is not written over";
        return false;
    }
    // Written beside the file itself when the name is a symbolic link.
    std::string target = path_;
    struct stat info {};
    bool exists = Svc().stat(path_.c_str(), &info) == 0;
    // Only ENOENT means a new file is to be made; with another error it is unknown what stands
    // there.
    if (!exists && errno != ENOENT) return Fail("", errno);
    if (exists && !S_ISREG(info.st_mode)) {
        // A device or pipe cannot be replaced by a rename, so it is opened as it is; O_NOCTTY
        // keeps a terminal from becoming the controlling one.
        int fd = Svc().open(path_.c_str(), O_WRONLY | O_NOCTTY, 0);
        if (fd < 0) return Fail("", errno);
        fd_ = fd;
        direct_ = true;
        return true;
    }
    if (exists) {
        if (char* real = ::realpath(path_.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
        // A rename needs permission on the directory only, so without this check a write-protected
        // file would be replaced.
        if (::access(target.c_str(), W_OK) != 0 && PermissionError(errno))
            return Fail("the file is not writable", errno);
    }
    path_ = target;
    mode_t mode = exists ? (info.st_mode & 07777) : 0666;
    std::string directory = DirectoryOf(target), base = BaseOf(target);
    // Clock and process number make clashes between runs unlikely; O_EXCL below is what rules them
    // out.
    auto seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (std::uint64_t(::getpid()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::string suffix;
        // Each step advances the seed and picks a letter from its upper bits, so "/x/out.csv" gets
        // a name like "/x/.out.csv.k3f9ab". Staying in the same directory keeps the later rename
        // within one file system.
        for (int i = 0; i < 6; ++i, seed = seed * 6364136223846793005ULL + 1442695040888963407ULL)
            suffix += letters[(seed >> 33) % 36];
        std::string candidate = directory + "/." + base + "." + suffix;
        int fd = Svc().open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            fd_ = fd;
            temporary_ = candidate;
            if (exists) ::fchmod(fd_, mode);  // the old file's permissions, whatever the umask
            return true;
        }
        if (errno == EEXIST) continue;
        if (PermissionError(errno)) return Fail(DirectoryShown(shown_) + " is not writable", errno);
        return Fail("", errno);
    }
    return Fail("no free name for a temporary file", EEXIST);
}

// Bytes wait until 65536 or more are held, so true may mean only that they were buffered; a write
// error can surface in a later call or in Commit.
bool OutputFile::Write(std::string_view bytes) {
    if (failed_) return false;
    buffer_.append(bytes);
    return buffer_.size() < kBufferSize || Flush();
}

bool OutputFile::Flush() {
    if (failed_) return false;
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const char* data = buffer_.data() + done;
        std::size_t count = std::min<std::size_t>(buffer_.size() - done, INT_MAX);
        // Direct output may be a pipe, which has no offsets, hence write; the temporary file is
        // written at offset_, which moves on by what was actually taken.
        ssize_t n = direct_ ? ::write(fd_, data, count) : Svc().pwrite(fd_, data, count, offset_);
        // An interrupted write is repeated unless a stop was requested, in which case it ends as a
        // failure.
        if (n < 0 && errno == EINTR && StopSignal() == 0) continue;
        if (n < 0) return Fail("", errno);
        // Taking no bytes would repeat this loop forever, so it is reported as a full disk.
        if (n == 0) return Fail("", ENOSPC);
        done += std::size_t(n);
        offset_ += n;
    }
    buffer_.clear();
    return true;
}

bool OutputFile::Commit() {
    if (!Flush()) return false;
    if (direct_) {
        committed_ = true;
        return true;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete contents. EINVAL from fdatasync falls back to fsync.
    int rc = Svc().fdatasync(fd_);
    if (rc != 0 && errno == EINVAL) rc = Svc().fsync(fd_);
    if (rc != 0) return Fail("committing it to disk failed", errno);
    rc = Svc().close(fd_);
    // Cleared before the result is looked at, so that Discard does not close the same descriptor
    // again.
    fd_ = -1;
    if (rc != 0) return Fail("closing it failed", errno);
    if (Svc().rename(temporary_.c_str(), path_.c_str()) != 0)
        return Fail("putting it in place failed", errno);
    // The temporary name no longer exists after the rename. A failure from here on still returns
    // false, though the new file is already in place.
    temporary_.clear();
    committed_ = true;
    // The rename itself is made durable; a file system that cannot sync a
    // directory (EINVAL) is taken as it is.
    int dir = Svc().open(DirectoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (dir < 0) return Fail("syncing its directory failed", errno);
    rc = Svc().fsync(dir);
    // Kept because the close that follows may change errno.
    int err = errno;
    Svc().close(dir);
    if (rc != 0 && err != EINVAL) return Fail("syncing its directory failed", err);
    return true;
}
