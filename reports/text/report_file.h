// ReportFile: bytes through a buffer to a file, the one writer of the page
// files and of every output file (output_file.h).
//
// A regular file it creates is written with positioned writes and closed
// through the engine file layer's service table, so that tests can make any
// of those calls fail or write short. A descriptor attached as a stream
// (standard output, a pipe, a device) is written with write(2) as the bytes
// come. The first failure is kept (its errno in Error()); every write after it
// does nothing and says false.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

class ReportFile {
  public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Creates the file, or empties an existing one; `mode` before the umask.
    // With `exclusive`, an existing name is refused (EEXIST).
    bool Create(const std::string& path, mode_t mode = 0666, bool exclusive = false);
    // Writes to a descriptor as a stream; an `owned` one is closed by Close,
    // any other stays the caller's.
    void Attach(int fd, bool owned = false);
    // A write that a signal interrupts, or cuts short, is carried on, unless
    // `stopRequested` (when given) says to stop: the write then fails with
    // EINTR.
    void InterruptionCheckSet(bool (*stopRequested)()) { stopRequested_ = stopRequested; }

    bool Write(std::string_view bytes);
    // Writes out what is buffered.
    bool Flush();
    // Commits the written data to disk (fdatasync, or fsync where a file
    // refuses that); an attached stream has nothing to commit.
    bool Sync();
    // Flush, sync the data to disk when asked, and close (a descriptor that
    // is not owned is only flushed).
    bool Close(bool sync = false);
    // Closes without writing what is buffered and without reporting anything.
    void Abandon();

    int Descriptor() const { return fd_; }
    bool ok() const { return error_ == 0; }
    int Error() const { return error_; }

  private:
    void Fail(int error);
    void Reset();

    int fd_ = -1;
    bool owned_ = false;
    bool stream_ = false;
    std::int64_t offset_ = 0;  // where the next positioned write goes
    int error_ = 0;
    std::string buffer_;
    bool (*stopRequested_)() = nullptr;
};
