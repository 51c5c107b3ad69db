// Comma-separated values as the maintenance tool reads and writes them:
// fields separated by commas, a field in double quotes may hold commas,
// quotes (doubled) and line breaks; records end with CR LF or LF. A UTF-8
// byte-order mark at the very start is skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class CsvReader {
  public:
    // The reader keeps a view of the text, which must outlive it.
    explicit CsvReader(std::string_view text);
    explicit CsvReader(std::string&&) = delete;

    // Reads the next record. Returns false at the end of the text or on a
    // malformed record (then `error` says why and reading stops). `line` is
    // the line the record begins on, counting from 1.
    bool Next(std::vector<std::string>& fields, size_t& line, std::string& error);

    // Bytes read so far (for progress).
    size_t Position() const { return pos_; }

  private:
    std::string_view text_;
    size_t pos_ = 0;
    size_t line_ = 1;
    bool failed_ = false;
};

// One record with CR LF at its end; fields holding a comma, a quote, CR or LF
// are quoted.
std::string CsvRecord(const std::vector<std::string>& fields);
