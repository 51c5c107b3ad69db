#include "tools/cadenzo_tool/csv.h"

CsvReader::CsvReader(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool CsvReader::Next(std::vector<std::string>& fields, size_t& line, std::string& error) {
    fields.clear();
    error.clear();
    if (failed_ || pos_ >= text_.size()) return false;
    line = line_;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the current field began with a quote
    bool afterQuote = false;  // a quoted field has closed
    while (pos_ < text_.size()) {
        char c = text_[pos_++];
        if (quoted) {
            if (c == '"') {
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    field += '"';
                    ++pos_;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == '\n') ++line_;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            wasQuoted = afterQuote = false;
            continue;
        }
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') continue;
        if (c == '\n') {
            ++line_;
            fields.push_back(std::move(field));
            return true;
        }
        if (afterQuote) {
            failed_ = true;
            error = "a character follows the closing quote of a field";
            return false;
        }
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            continue;
        }
        if (c == '"') {
            failed_ = true;
            error = "a quote inside a field that does not begin with one";
            return false;
        }
        field += c;
    }
    if (quoted) {
        failed_ = true;
        error = "a quoted field is not closed";
        return false;
    }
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
