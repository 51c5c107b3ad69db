/*
 * Gathers written bytes in memory and passes them on once 64 KiB are waiting: by positioned writes
 * to a file it created, by write(2) to an attached stream. Create and Attach start from a clean
 * state, Write fills the buffer, Flush empties it, and Close flushes, syncs when asked and lets
 * the descriptor go. The first error lasts until the next Create or Attach and halts writing and
 * syncing until then.
 */
#include "reports/text/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "engine/files/file_services.h"

namespace {

constexpr size_t kBufferSize = 64 * 1024;

FileServices& Svc() {
    return FileServicesActive();
}

}  // namespace

ReportFile::~ReportFile() {
    Abandon();
}

void ReportFile::Reset() {
    Abandon();
    error_ = 0;
    offset_ = 0;
}

bool ReportFile::Create(const std::string& path, mode_t mode, bool exclusive) {
    Reset();
    const int flags = O_WRONLY | O_CREAT | (exclusive ? O_EXCL : O_TRUNC);
    fd_ = Svc().open(path.c_str(), flags, mode);
    if (fd_ < 0) {
        Fail(errno);
        return false;
    }
    owned_ = true;
    stream_ = false;
    return true;
}

void ReportFile::Attach(int fd, bool owned) {
    Reset();
    fd_ = fd;
    owned_ = owned;
    stream_ = true;
}

void ReportFile::Fail(int error) {
    // A failure may leave errno at 0; EIO then stands in, since an error_ of 0 means success.
    if (error_ == 0) error_ = error != 0 ? error : EIO;
}

bool ReportFile::Write(std::string_view bytes) {
    if (fd_ < 0) {
        Fail(EBADF);
        return false;
    }
    if (error_ != 0) return false;
    buffer_.append(bytes);
    return buffer_.size() < kBufferSize || Flush();
}

bool ReportFile::Flush() {
    if (fd_ < 0) return false;
    size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        const char* data = buffer_.data() + done;
        const size_t count = std::min<size_t>(buffer_.size() - done, INT_MAX);
        const ssize_t n =
            stream_ ? ::write(fd_, data, count) : Svc().pwrite(fd_, data, count, off_t(offset_));
        if (n > 0) {
            done += size_t(n);
            offset_ += n;
            // A signal may have cut the write short rather than failed it.
            if (done < buffer_.size() && stopRequested_ != nullptr && stopRequested_()) Fail(EINTR);
        } else if (n == 0) {
            // No progress and no errno: without an error here the loop would ask for the same
            // bytes for ever.
            Fail(ENOSPC);
        } else if (errno != EINTR || (stopRequested_ != nullptr && stopRequested_())) {
            Fail(errno);
        }
    }
    // After a failure the unsent rest is dropped too, since no later write will be accepted.
    buffer_.clear();
    return error_ == 0;
}

bool ReportFile::Sync() {
    if (fd_ < 0 || error_ != 0) return false;
    if (stream_) return true;
    int rc = Svc().fdatasync(fd_);
    if (rc != 0 && errno == EINVAL) rc = Svc().fsync(fd_);
    if (rc != 0) Fail(errno);
    return error_ == 0;
}

bool ReportFile::Close(bool sync) {
    if (fd_ < 0) return error_ == 0;
    // The result can be ignored: a failed flush stays in error_, which makes Sync return at once
    // and Close say false.
    Flush();
    if (sync) Sync();
    if (owned_ && Svc().close(fd_) != 0 && errno != EINTR) Fail(errno);
    fd_ = -1;
    owned_ = false;
    return error_ == 0;
}

void ReportFile::Abandon() {
    buffer_.clear();
    if (owned_ && fd_ >= 0) Svc().close(fd_);
    fd_ = -1;
    owned_ = false;
}
