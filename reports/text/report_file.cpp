#include "reports/text/report_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void DirectorySync(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

mode_t NewFileMode() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

ReportFile::~ReportFile() {
    if (owned_ && fd_ >= 0) ::close(fd_);
}

bool ReportFile::Create(const std::string& path) {
    Close();
    error_ = 0;
    buffer_.clear();
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    owned_ = true;
    return true;
}

void ReportFile::Attach(int fd) {
    Close();
    error_ = 0;
    buffer_.clear();
    fd_ = fd;
    owned_ = false;
}

void ReportFile::Fail(int error) {
    if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool ReportFile::Write(std::string_view bytes) {
    if (fd_ < 0 || error_ != 0) return false;
    buffer_.append(bytes);
    return buffer_.size() < kBufferSize || Flush();
}

bool ReportFile::Flush() {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0)
            Fail(ENOSPC);
        else if (errno != EINTR)
            Fail(errno);
    }
    buffer_.clear();
    return error_ == 0;
}

bool ReportFile::Close(bool sync) {
    if (fd_ < 0) return error_ == 0;
    Flush();
    if (owned_) {
        if (sync && error_ == 0 && ::fdatasync(fd_) != 0) Fail(errno);
        if (::close(fd_) != 0 && errno != EINTR) Fail(errno);
    }
    fd_ = -1;
    owned_ = false;
    return error_ == 0;
}

FileReplacement::~FileReplacement() {
    Discard();
}

bool FileReplacement::Begin(const std::string& path) {
    Discard();
    error_ = 0;
    direct_ = false;
    target_ = path;

    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            target_ = resolved;
        else
            direct_ = true;  // a link to nothing yet: writing through it creates its target
    }
    mode_t mode = NewFileMode();
    if (!direct_ && ::stat(target_.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            direct_ = true;
        } else if (::access(target_.c_str(), W_OK) != 0) {
            error_ = errno;
            return false;
        } else {
            mode = info.st_mode & 07777;
        }
    }
    if (direct_) {
        if (file_.Create(target_)) return true;
        error_ = file_.Error();
        return false;
    }

    std::string pattern = target_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    temporary_ = name.data();
    ::fchmod(fd, mode);
    ::close(fd);
    if (!file_.Create(temporary_)) {
        error_ = file_.Error();
        Discard();
        return false;
    }
    return true;
}

bool FileReplacement::Commit() {
    if (direct_) {
        const bool ok = file_.Close();
        if (!ok) error_ = file_.Error();
        return ok;
    }
    if (temporary_.empty()) {
        if (error_ == 0) error_ = EBADF;
        return false;
    }
    if (!file_.Close(true)) {
        error_ = file_.Error();
        Discard();
        return false;
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        Discard();
        return false;
    }
    temporary_.clear();
    DirectorySync(DirectoryOf(target_));
    return true;
}

void FileReplacement::Discard() {
    file_.Close();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}
