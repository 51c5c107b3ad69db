// A file the user names for output (the program's report files, the tool's
// exports and reports), replaced whole or not at all.
//
// A named file is written to a new temporary file beside it (".NAME.XXXXXX",
// in the same directory, so that the rename stays on one file system); Commit
// writes what is buffered, commits the data to disk, renames the temporary
// file over the named one and makes the directory entry durable. Until then
// the old file is untouched; a failure, Discard, or an object destroyed
// without Commit removes the temporary file and leaves the old one as it was.
//
// - The catalogue's own files (CatalogFileIs) are refused, also through a link.
// - A name that is a symbolic link is replaced at the link's target (also one
//   that does not exist yet); the link stays.
// - The old file's permissions are kept; a new file gets 0666 less the umask.
// - An existing file that may not be written is refused, as creating it would be.
// - Standard output ("-" or no name) is written directly, and so is an existing
//   file that is not a regular file (a terminal, a pipe, /dev/null), which
//   cannot be replaced.
// - Regular files go through the engine file layer's service table, so tests
//   can make any of those calls fail.
#pragma once

#include <string>
#include <string_view>

#include "reports/text/report_file.h"

class OutputFile {
  public:
    // `path` is where to write ("-" or empty for standard output); messages
    // name the file as `shownName` (the path as the user gave it), or the
    // path when that is empty.
    explicit OutputFile(std::string path, std::string shownName = {});
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A write to standard output or a special file that a signal interrupts
    // fails when `stopRequested` says to stop; otherwise it is repeated. So
    // does the open of a special file (a FIFO waits there for its reader).
    void InterruptionCheckSet(bool (*stopRequested)()) {
        stopRequested_ = stopRequested;
        file_.InterruptionCheckSet(stopRequested);
    }

    // Creates the temporary file (or takes standard output). False with
    // Error() set when it cannot.
    bool Open();
    // Appends bytes (buffered). False once anything has failed.
    bool Write(std::string_view bytes);
    // Makes the file complete and in place; false with Error() set, and the
    // old file kept unless Replaced(), when any step fails.
    bool Commit();
    // Abandons the file: the temporary file is removed, the old file stays.
    void Discard();

    // What failed, in words naming the file ("cannot write out.csv: No space
    // left on device").
    const std::string& Error() const { return error_; }
    // The system's error number of that failure (0 while none).
    int ErrorNumber() const { return errorNumber_; }
    // True for standard output.
    bool IsStandardOutput() const { return standardOutput_; }
    // True when written in place (standard output or a special file), not
    // replaced whole.
    bool IsDirect() const { return direct_; }
    // True once the new file has taken the old one's place (a failure to
    // make the directory entry durable comes after that).
    bool Replaced() const { return replaced_; }
    // The name used in messages.
    const std::string& ShownName() const { return shown_; }
    // The temporary file's path while one exists.
    const std::string& TemporaryPath() const { return temporary_; }

  private:
    bool Fail(const std::string& what, int err);
    void Drop();

    std::string path_, shown_, temporary_;
    std::string error_;
    int errorNumber_ = 0;
    ReportFile file_;
    bool standardOutput_ = false;
    bool direct_ = false;
    bool failed_ = false;
    bool committed_ = false;
    bool replaced_ = false;
    bool (*stopRequested_)() = nullptr;
};
