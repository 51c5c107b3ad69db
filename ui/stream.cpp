/*
 * Reads or writes a file through one buffer of 8192 bytes, with numbers stored low byte first.
 * filePosition_ is the file offset of the buffer's first byte. When reading, the bytes from
 * bufferStart_ to bufferEnd_ are still to be taken; when writing, the first bufferEnd_ bytes wait
 * for BufferFlush. The first error stays in status_ and stops further reads, writes and seeks, so
 * a caller can do many in a row and check once. Written data may fail as late as Close.
 */
#include "ui/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/path_case.h"

namespace ui {

namespace {

constexpr size_t BufferSize = 8192;

}  // namespace

FileStream::FileStream(const std::string& path, Mode mode) {
    Open(path, mode);
}

FileStream::~FileStream() {
    Close();
}

void FileStream::Open(const std::string& path, Mode mode) {
    Close();
    status_ = StreamStatus::ok;
    systemError_ = 0;
    mode_ = mode;
    bufferStart_ = bufferEnd_ = 0;
    filePosition_ = 0;
    std::string name = platform::PathCaseFind(path, false);
    // Opened without blocking, so that a FIFO or a device in place of the
    // file cannot hang the program; reads are of regular files only.
    if (mode == Mode::read) {
        fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } else {
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    }
    if (fd_ < 0) {
        Fail(StreamStatus::openError, errno);
        return;
    }
    // Opening a directory for reading succeeds, so the kind is checked here. Asking the descriptor
    // and not the name makes sure that the file checked is the file read.
    if (mode == Mode::read) {
        struct stat info;
        int refused = 0;
        if (::fstat(fd_, &info) != 0)
            refused = errno;
        else if (S_ISDIR(info.st_mode))
            refused = EISDIR;
        else if (!S_ISREG(info.st_mode))
            refused = EINVAL;
        if (refused != 0) {
            ::close(fd_);
            // Marks the stream as closed, so that Close does not close the same number again.
            fd_ = -1;
            Fail(StreamStatus::openError, refused);
            return;
        }
    }
    // Only the opening had to be non-blocking; from here on reads and writes may wait.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    buffer_.assign(BufferSize, 0);
}

void FileStream::Close() {
    // Makes a second Close, or one after a failed open, do nothing.
    if (fd_ < 0) return;
    // The order matters: buffered bytes go to the file, the file to the disk, and only then is the
    // descriptor given up.
    if (mode_ == Mode::create) {
        BufferFlush();
        // These two errors mean that the target does not support syncing, not that data was lost.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
            Fail(StreamStatus::writeError, errno);
    }
    if (::close(fd_) != 0 && mode_ == Mode::create) Fail(StreamStatus::writeError, errno);
    fd_ = -1;
    buffer_.clear();
    bufferStart_ = bufferEnd_ = 0;
}

// Keeps the first error, since later ones are mostly its consequences.
void FileStream::Fail(StreamStatus status, int error) {
    if (status_ != StreamStatus::ok) return;
    status_ = status;
    systemError_ = error;
}

void FileStream::StatusSet(StreamStatus status) {
    Fail(status, 0);
}

void FileStream::StatusReset() {
    status_ = StreamStatus::ok;
    systemError_ = 0;
}

// Writes the buffer out, going on after a partial write until nothing is left. True also when
// there was nothing to write.
bool FileStream::BufferFlush() {
    if (mode_ != Mode::create || bufferEnd_ == 0) return true;
    size_t done = 0;
    while (done < bufferEnd_) {
        ssize_t n = ::write(fd_, buffer_.data() + done, bufferEnd_ - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes no bytes and gives no error is recorded as a full disk.
            Fail(StreamStatus::writeError, n < 0 ? errno : ENOSPC);
            // The bytes are dropped, so that Close does not try them again.
            bufferEnd_ = 0;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    filePosition_ += bufferEnd_;
    bufferEnd_ = 0;
    return true;
}

// Fills the caller's buffer in every case: what cannot be read becomes zero, so the number readers
// return defined values after an error.
void FileStream::Read(void* buffer, size_t size) {
    auto* out = static_cast<uint8_t*>(buffer);
    if (!ok() || fd_ < 0 || mode_ != Mode::read) {
        std::memset(out, 0, size);
        if (ok()) Fail(StreamStatus::readError, EBADF);
        return;
    }
    while (size > 0) {
        if (bufferStart_ == bufferEnd_) {
            // The used-up buffer is counted before the refill: after the first 8192 bytes the next
            // buffer starts at offset 8192.
            filePosition_ += bufferEnd_;
            bufferStart_ = bufferEnd_ = 0;
            ssize_t n;
            do {
                n = ::read(fd_, buffer_.data(), buffer_.size());
            } while (n < 0 && errno == EINTR);
            if (n <= 0) {
                // The end of the file is a read error with system error 0, unlike a failed call,
                // which keeps its errno.
                Fail(StreamStatus::readError, n < 0 ? errno : 0);
                std::memset(out, 0, size);
                return;
            }
            bufferEnd_ = static_cast<size_t>(n);
        }
        size_t take = std::min(size, bufferEnd_ - bufferStart_);
        std::memcpy(out, buffer_.data() + bufferStart_, take);
        bufferStart_ += take;
        out += take;
        size -= take;
    }
}

void FileStream::Write(const void* buffer, size_t size) {
    if (!ok()) return;
    if (fd_ < 0 || mode_ != Mode::create) {
        Fail(StreamStatus::writeError, EBADF);
        return;
    }
    auto* in = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        // Flushes only when more bytes are waiting: 10000 bytes into an empty buffer write out
        // 8192 and leave 1808 in it.
        if (bufferEnd_ == buffer_.size() && !BufferFlush()) return;
        size_t take = std::min(size, buffer_.size() - bufferEnd_);
        std::memcpy(buffer_.data() + bufferEnd_, in, take);
        bufferEnd_ += take;
        in += take;
        size -= take;
    }
}

uint8_t FileStream::ReadU8() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

// The bytes 0x34 0x12 give 0x1234 on any machine, whatever its own byte order.
uint16_t FileStream::ReadU16() {
    uint8_t b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t FileStream::ReadU32() {
    uint8_t b[4];
    Read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// The string has the size asked for even after a short read; its tail is then zero bytes.
std::string FileStream::ReadBytes(size_t size) {
    std::string s(size, '\0');
    if (size > 0) Read(s.data(), size);
    return s;
}

void FileStream::WriteU8(uint8_t value) {
    Write(&value, 1);
}

void FileStream::WriteU16(uint16_t value) {
    uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Write(b, 2);
}

void FileStream::WriteU32(uint32_t value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    Write(b, 4);
}

void FileStream::WriteBytes(std::string_view bytes) {
    Write(bytes.data(), bytes.size());
}

// With filePosition_ at 8192 and 100 bytes of the buffer taken, the position is 8292.
uint64_t FileStream::Position() const {
    return filePosition_ + (mode_ == Mode::read ? bufferStart_ : bufferEnd_);
}

uint64_t FileStream::Size() {
    if (fd_ < 0) return 0;
    struct stat info;
    if (::fstat(fd_, &info) != 0) {
        Fail(StreamStatus::seekError, errno);
        return 0;
    }
    uint64_t size = static_cast<uint64_t>(info.st_size);
    // The system does not know of bytes still in the buffer. The larger of the two counts, because
    // after a seek back the file may reach beyond the buffer.
    if (mode_ == Mode::create) size = std::max(size, filePosition_ + bufferEnd_);
    return size;
}

void FileStream::Seek(uint64_t position) {
    if (!ok() || fd_ < 0) return;
    if (mode_ == Mode::read) {
        // A target within the buffer, its end included, needs no system call and keeps the bytes
        // already read.
        if (position >= filePosition_ && position <= filePosition_ + bufferEnd_) {
            bufferStart_ = static_cast<size_t>(position - filePosition_);
            return;
        }
        // Reading may not start beyond the end, while a stream being written may seek past it.
        if (position > Size()) {
            Fail(StreamStatus::seekError, EINVAL);
            return;
        }
    } else if (!BufferFlush()) {
        return;
    }
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) {
        Fail(StreamStatus::seekError, errno);
        return;
    }
    // Updated only once lseek has succeeded; the emptied buffer makes the next read fetch from the
    // new place.
    filePosition_ = position;
    bufferStart_ = bufferEnd_ = 0;
}

}  // namespace ui
