// Buffered binary file streams. A stream is opened for reading or created for
// writing; every operation after the first failure does nothing, so callers
// run a sequence of reads or writes and test the error state once. Reads that
// fail or run past the end of the file deliver zero bytes in place of the
// missing ones. Integers are read and written little-endian.
//
// File names compare without regard to letter case: opening "CDZHELP.HLP"
// finds "cdzhelp.hlp"; creating a name that exists in another case replaces
// that file rather than adding a second one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

enum class StreamStatus {
    ok,
    openError,   // the file could not be opened or created
    readError,   // a read failed or ran past the end of the file
    writeError,  // a write failed (disk full, device error)
    seekError,   // a position outside the file, or a failed seek
    formatError  // the contents make no sense to the reader of the stream
};

class FileStream {
  public:
    enum class Mode { read, create };

    FileStream() = default;
    FileStream(const std::string& path, Mode mode);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens `path` (closing any file open before). On failure the status is
    // openError and the system's error number is kept in `systemError`.
    void Open(const std::string& path, Mode mode);
    // Writes what is buffered, commits a created file to disk and closes it.
    // A failure here sets writeError; the status stays readable afterwards.
    void Close();

    bool isOpen() const { return fd_ >= 0; }
    bool ok() const { return status_ == StreamStatus::ok; }
    StreamStatus status() const { return status_; }
    int systemError() const { return systemError_; }
    // Records a failure found by the reader of the stream (damaged contents).
    void StatusSet(StreamStatus status);
    // Clears the error state so that the stream can be used again.
    void StatusReset();

    // Reads `size` bytes; missing bytes are zero and set readError.
    void Read(void* buffer, size_t size);
    void Write(const void* buffer, size_t size);

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    // A string of `size` bytes.
    std::string ReadBytes(size_t size);
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteBytes(std::string_view bytes);

    // Position from the start of the file; Seek past the end of a read
    // stream sets seekError.
    uint64_t Position() const;
    void Seek(uint64_t position);
    // Size of the file, including what is still buffered for writing.
    uint64_t Size();

  private:
    bool BufferFlush();
    void Fail(StreamStatus status, int error);

    int fd_ = -1;
    Mode mode_ = Mode::read;
    StreamStatus status_ = StreamStatus::ok;
    int systemError_ = 0;
    std::vector<uint8_t> buffer_;
    size_t bufferStart_ = 0;     // read: next byte to hand out
    size_t bufferEnd_ = 0;       // read: bytes held; write: bytes waiting
    uint64_t filePosition_ = 0;  // file offset of buffer_[0]
};

}  // namespace ui
