// The files reports are written to.
//
// ReportFile: bytes through a buffer to a file it creates (or empties) or to
// a descriptor it is given (standard output). The first failure is kept
// (its errno in Error()); every write after it does nothing and says false.
//
// FileReplacement: a file the user names, written under a temporary name
// beside it and put in its place only when complete: the data is synced, the
// temporary file renamed over the name, and the directory synced. On any
// failure, or when the report is abandoned, the temporary file is removed and
// a file of that name stays as it was. A name that is a symbolic link is
// replaced at the link's target; a name that exists but is not a regular file
// (a device, a FIFO) is written in place; an existing file that may not be
// written is refused, as creating it would be.
#pragma once

#include <string>
#include <string_view>

class ReportFile {
  public:
    ReportFile() = default;
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Creates the file, or empties an existing one.
    bool Create(const std::string& path);
    // Writes to a descriptor that stays the caller's.
    void Attach(int fd);

    bool Write(std::string_view bytes);
    // Writes out what is buffered.
    bool Flush();
    // Flush, sync the data to disk when asked, and close (an attached
    // descriptor is only flushed).
    bool Close(bool sync = false);

    bool IsOpen() const { return fd_ >= 0; }
    bool ok() const { return error_ == 0; }
    int Error() const { return error_; }

  private:
    void Fail(int error);

    int fd_ = -1;
    bool owned_ = false;
    int error_ = 0;
    std::string buffer_;
};

class FileReplacement {
  public:
    FileReplacement() = default;
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts the file that will replace `path`. False with Error() set.
    bool Begin(const std::string& path);
    bool Write(std::string_view bytes) { return file_.Write(bytes); }
    // Puts the complete file in place. False with Error() set; the old file
    // is then untouched.
    bool Commit();
    // Removes the temporary file; the old file stays.
    void Discard();

    int Error() const { return error_ != 0 ? error_ : file_.Error(); }
    // The temporary file's path while one exists (for tests).
    const std::string& TemporaryPath() const { return temporary_; }

  private:
    ReportFile file_;
    std::string target_;
    std::string temporary_;
    bool direct_ = false;
    int error_ = 0;
};
