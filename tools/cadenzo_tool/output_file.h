// A file the tool writes (an export, a report), replaced whole or not at all.
//
// A named file is written to a new temporary file beside it (".NAME.XXXXXX",
// in the same directory, so that the rename stays on one file system); Commit
// writes what is buffered, commits the data to disk, renames the temporary
// file over the named one and makes the directory entry durable. Until then
// the old file is untouched; a failure, a stop or an object destroyed without
// Commit removes the temporary file and leaves the old one as it was.
// Standard output ("-" or no name) is written directly, and so is an existing
// file that is not a regular file (a terminal, a pipe, /dev/null), which
// cannot be replaced. Regular files go through the file layer's service table,
// so tests can make any of those calls fail.
#pragma once

#include <string>
#include <string_view>

class OutputFile {
  public:
    // `path` is where to write ("-" or empty for standard output); messages
    // name the file as `shownName` (the path as the user gave it), or the
    // path when that is empty.
    explicit OutputFile(std::string path, std::string shownName = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or takes standard output). False with
    // Error() set when it cannot.
    bool Open();
    // Appends bytes (buffered). False once anything has failed.
    bool Write(std::string_view bytes);
    // Makes the file complete and in place; false with Error() set, and the
    // old file kept, when any step fails.
    bool Commit();

    // What failed, in words naming the file ("cannot write out.csv: No space
    // left on device").
    const std::string& Error() const { return error_; }
    // True when a write failed because the reading end of a pipe has gone.
    bool ReaderGone() const { return readerGone_; }
    // True for standard output.
    bool IsStandardOutput() const { return standardOutput_; }
    // True when written in place (standard output or a special file), not
    // replaced whole.
    bool IsDirect() const { return direct_; }
    // The name used in messages.
    const std::string& ShownName() const { return shown_; }

  private:
    bool Flush();
    bool Fail(const std::string& what, int err);
    void Discard();

    std::string path_, shown_, temporary_;
    std::string buffer_;
    std::string error_;
    int fd_ = -1;
    long long offset_ = 0;
    bool standardOutput_ = false;
    bool direct_ = false;  // written in place: standard output or a special file
    bool failed_ = false;
    bool committed_ = false;
    bool readerGone_ = false;
};
