/*
 * Splits CSV input into rows of fields, and turns a list of fields back into one row of text. Next
 * takes a row byte by byte through Get and Peek, which call FillMore for another block when the
 * buffer runs out, so a row or a quoted field may span blocks. The buffer, the position in it and
 * the end, error and failure marks are kept between calls, so rows come in input order and a
 * failure is final. CsvRecord uses none of that state and quotes fields so that Next can read them
 * back.
 */
#include "tools/cadenzo_tool/csv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 65536;

}  // namespace

CsvReader::CsvReader(CsvSource source) : source_(std::move(source)) {}

// The lambda keeps a view of the text, not a copy, so the text must outlive the reader. At its end
// it returns 0, which FillMore takes as the end of input.
CsvReader::CsvReader(std::string_view text)
    : source_([text, at = std::size_t(0)](char* buffer, std::size_t size) mutable -> long {
          std::size_t n = std::min(size, text.size() - at);
          std::memcpy(buffer, text.data() + at, n);
          at += n;
          return long(n);
      }) {}

// Drops the bytes already consumed and appends the new ones after those still unread. Once the
// source has returned 0 or less it is not called again.
bool CsvReader::FillMore() {
    if (ended_) return false;
    block_.erase(0, at_);
    at_ = 0;
    std::size_t had = block_.size();
    block_.resize(had + kBlockSize);
    // Cleared so that an older error is not reported as the cause; a source that fails without
    // setting errno gives EIO.
    errno = 0;
    long n = source_(block_.data() + had, kBlockSize);
    if (n <= 0) {
        block_.resize(had);
        ended_ = true;
        if (n < 0) readError_ = errno != 0 ? errno : EIO;
        return false;
    }
    block_.resize(had + std::size_t(n));
    return true;
}

int CsvReader::Peek() {
    if (at_ >= block_.size() && !FillMore()) return -1;
    // The cast keeps byte 0xFF as 255, apart from the -1 that means no more input.
    return static_cast<unsigned char>(block_[at_]);
}

int CsvReader::Get() {
    int c = Peek();
    if (c >= 0) {
        ++at_;
        ++position_;
    }
    return c;
}

bool CsvReader::Fail(std::string& error, std::string why) {
    failed_ = true;
    error = std::move(why);
    return false;
}

// False with an empty error means the end of input, or a call after a failure already reported. An
// empty line gives one empty field.
bool CsvReader::Next(std::vector<std::string>& fields, std::size_t& line, std::string& error) {
    fields.clear();
    error.clear();
    if (failed_) return false;
    if (!started_) {
        started_ = true;
        // A source may deliver one or two bytes at a time, so blocks are gathered until the mark
        // can be compared or the input ends.
        while (block_.size() - at_ < 3 && FillMore()) {
        }
        if (block_.compare(at_, 3, "\xEF\xBB\xBF") == 0) {
            at_ += 3;
            position_ += 3;
        }
    }
    // The row's first line; line_ moves on past line feeds inside quoted fields.
    line = line_;
    if (Peek() < 0) {
        if (readError_ != 0)
            return Fail(error, std::string("reading failed: ") + std::strerror(readError_));
        return false;
    }
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the current field began with a quote
    bool afterQuote = false;  // a quoted field has closed
    std::size_t bytes = 0;
    for (int c; (c = Get()) >= 0;) {
        // Counts raw bytes, quotes and separators included, so an unclosed quote cannot pull the
        // whole input into memory.
        if (++bytes > kCsvMaxRecordBytes)
            return Fail(error, "a row longer than " + std::to_string(kCsvMaxRecordBytes) +
                                   " bytes (64 KB)");
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one: "a""b" gives a"b.
                if (Peek() == '"') {
                    field += '"';
                    Get();
                    ++bytes;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == '\n') ++line_;
                field += char(c);
            }
            continue;
        }
        if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            wasQuoted = afterQuote = false;
            continue;
        }
        // The line feed that follows ends the row; a lone carriage return in an unquoted field is
        // kept as a character.
        if (c == '\r' && Peek() == '\n') continue;
        if (c == '\n') {
            ++line_;
            fields.push_back(std::move(field));
            return true;
        }
        if (afterQuote) return Fail(error, "a character follows the closing quote of a field");
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            continue;
        }
        // A quote inside a field that does not begin with one (12" Mix) is
        // a character of the field, as spreadsheets read it.
        field += char(c);
    }
    // The end of the input: a read that failed drops the record it cut.
    if (readError_ != 0)
        return Fail(error, std::string("reading failed: ") + std::strerror(readError_));
    if (quoted) return Fail(error, "a quoted field is not closed");
    // A last row needs no line end: "a," gives a and an empty field.
    fields.push_back(std::move(field));
    return true;
}

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        const std::string& f = fields[i];
        // A byte-order mark at the start of a field is quoted, so that a
        // reader never takes it for the mark of the file.
        bool mark = f.rfind("\xEF\xBB\xBF", 0) == 0;
        if (!mark && f.find_first_of(",\"\r\n") == std::string::npos) {
            out += f;
            continue;
        }
        out += '"';
        for (char c : f) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    out += "\r\n";
    return out;
}
