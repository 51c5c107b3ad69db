// Comma-separated values as the maintenance tool reads and writes them:
// fields separated by commas, a field in double quotes may hold commas,
// quotes (doubled) and line breaks; a quote inside a field that does not
// begin with one stands for itself; records end with CR LF or LF. A UTF-8
// byte-order mark at the very start is skipped.
//
// The reader takes its input as a stream, a block at a time, and holds only
// the record it is reading: a record longer than kCsvMaxRecordBytes is refused
// and reading stops, so memory stays bounded whatever the input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The longest record the reader accepts, its line break included.
inline constexpr std::size_t kCsvMaxRecordBytes = 65536;

// Where the reader's bytes come from: fills up to `size` bytes of `buffer` and
// returns how many it gave, 0 at the end of the input, or -1 with errno set
// when reading failed.
using CsvSource = std::function<long(char* buffer, std::size_t size)>;

class CsvReader {
  public:
    explicit CsvReader(CsvSource source);
    // Reads a text held in memory, which must outlive the reader.
    explicit CsvReader(std::string_view text);
    explicit CsvReader(std::string&&) = delete;

    // Reads the next record. Returns false at the end of the input or on a
    // malformed, over-long or unreadable record (then `error` says why and
    // reading stops). `line` is the line the record begins on, counting
    // from 1.
    bool Next(std::vector<std::string>& fields, std::size_t& line, std::string& error);

    // Bytes consumed so far (for progress).
    std::size_t Position() const { return position_; }
    // The errno of a failed read (0 when no read failed).
    int ReadError() const { return readError_; }

  private:
    // Appends the source's next block to what is left unread; false at the end.
    bool FillMore();
    // The next byte without taking it; -1 at the end or after a failed read.
    int Peek();
    int Get();
    bool Fail(std::string& error, std::string why);

    CsvSource source_;
    std::string block_;
    std::size_t at_ = 0;  // next byte in block_
    bool ended_ = false;  // the source has given its last byte (or failed)
    int readError_ = 0;
    std::size_t position_ = 0;
    std::size_t line_ = 1;
    bool failed_ = false;
    bool started_ = false;  // the byte-order mark has been looked for
};

// One record with CR LF at its end; fields holding a comma, a quote, CR or LF
// are quoted.
std::string CsvRecord(const std::vector<std::string>& fields);
