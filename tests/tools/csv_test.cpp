/*
 * Feeds CSV text to CsvReader, whole or through a callback that doles it out in pieces, and
 * compares the rows, starting lines, errors and positions that come back. Next is called until it
 * returns false, which stands for a clean end as well as for a failure, so the tests look at the
 * error text to tell the two apart. The last test sends records made by CsvRecord through the same
 * reader and expects the same fields.
 */
#include "tools/cadenzo_tool/csv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Rows read before a failure are kept in the result. A caller that passes no error pointer cannot
// tell a short result from a complete one.
Rows ReadAll(std::string_view text, std::vector<size_t>* lines = nullptr,
             std::string* error = nullptr) {
    CsvReader reader(text);
    Rows rows;
    std::vector<std::string> fields;
    size_t line = 0;
    std::string err;
    while (reader.Next(fields, line, err)) {
        rows.push_back(fields);
        if (lines) lines->push_back(line);
    }
    if (error) *error = err;
    return rows;
}

TEST(Csv, ReadsQuotedFieldsAndLineNumbers) {
    std::vector<size_t> lines;
    std::string error;
    Rows rows = ReadAll(
        "\xEF\xBB\xBFname,artist,album\r\n"
        "Help,\"Beatles, The\",Help!\r\n"
        "\"Say \"\"Hi\"\"\",,\"two\nlines\"\n"
        "12\" Mix,a\"b\",\"\"\"x\"\"\"\n"
        "last,row,no end",
        &lines, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "artist", "album"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Help", "Beatles, The", "Help!"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Say \"Hi\"", "", "two\nlines"}));
    // A quote inside an unquoted field stands for itself.
    EXPECT_EQ(rows[3], (std::vector<std::string>{"12\" Mix", "a\"b\"", "\"x\""}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"last", "row", "no end"}));
    EXPECT_EQ(lines, (std::vector<size_t>{1, 2, 3, 5, 6}));
}

// A source that hands out its text `step` bytes at a time, as a pipe may,
// and then fails with `error` when that is not 0.
CsvSource Trickle(std::string text, std::size_t step, int error = 0) {
    // The lambda is mutable because it keeps its place in at between calls. Once the text is used
    // up n is 0, which is returned as the end of input unless an error was asked for.
    return [text = std::move(text), step, error, at = std::size_t(0)](
               char* buffer, std::size_t size) mutable -> long {
        std::size_t n = std::min({size, step, text.size() - at});
        if (n == 0 && error != 0) {
            errno = error;
            return -1;
        }
        std::memcpy(buffer, text.data() + at, n);
        at += n;
        return long(n);
    };
}

TEST(Csv, ReadsAStreamInPiecesOfAnySize) {
    const std::string text = "\xEF\xBB\xBFname,artist\r\n\"a \"\"b\"\"\",\"x\r\ny\"\r\nlast,one";
    // A step of 1 splits the byte order mark, each CR LF and each doubled quote between two calls,
    // so the reader has to carry its state across them.
    for (std::size_t step : {1, 2, 3, 5, 64}) {
        CsvReader reader(Trickle(text, step));
        std::vector<std::string> fields;
        std::size_t line = 0;
        std::string error;
        Rows rows;
        std::vector<size_t> lines;
        while (reader.Next(fields, line, error)) {
            rows.push_back(fields);
            lines.push_back(line);
        }
        EXPECT_EQ(error, "") << step;
        EXPECT_EQ(rows, (Rows{{"name", "artist"}, {"a \"b\"", "x\r\ny"}, {"last", "one"}})) << step;
        EXPECT_EQ(lines, (std::vector<size_t>{1, 2, 4})) << step;
        EXPECT_EQ(reader.Position(), text.size()) << step;
    }
}

// Memory stays bounded: a record longer than the bound is refused with the
// line it begins on, and nothing after it is read.
TEST(Csv, RefusesARecordLongerThanTheBound) {
    const std::string fits = std::string(kCsvMaxRecordBytes - 1, 'x') + "\n";
    std::vector<size_t> lines;
    std::string error;
    Rows rows = ReadAll("a\n" + fits + "b\n", &lines, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(rows.size(), 3u) << "a record of exactly the bound, line break included, is read";
    EXPECT_EQ(rows[1][0].size(), kCsvMaxRecordBytes - 1);

    const std::string endless = "a\nb\n\"" + std::string(3 * kCsvMaxRecordBytes, 'x') + "\"\nc\n";
    CsvReader reader(Trickle(endless, 4096));
    std::vector<std::string> fields;
    std::size_t line = 0;
    int read = 0;
    while (reader.Next(fields, line, error)) ++read;
    EXPECT_EQ(read, 2);
    EXPECT_EQ(line, 3u);
    EXPECT_NE(error.find("a row longer than 65536 bytes"), std::string::npos) << error;
    // The 4 bytes are the records a and b with their line breaks; one byte past the bound is
    // enough to know that the third is too long.
    EXPECT_LE(reader.Position(), 4 + kCsvMaxRecordBytes + 1) << "reading stopped at the bound";
    // The refusal is final: a further call does not pick up again at the record c.
    EXPECT_FALSE(reader.Next(fields, line, error));
}

// A read that fails drops the record it cut short, which is never
// mistaken for the input's last record.
TEST(Csv, AFailedReadEndsWithItsError) {
    // The source hands out all its text before it fails, so "half,a row" looks just like a last
    // record without a line break. Only the failed read tells them apart.
    CsvReader reader(Trickle("a,b\nhalf,a row", 3, EINTR));
    std::vector<std::string> fields;
    std::size_t line = 0;
    std::string error;
    ASSERT_TRUE(reader.Next(fields, line, error));
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(reader.Next(fields, line, error));
    EXPECT_EQ(reader.ReadError(), EINTR);
    EXPECT_NE(error.find("reading failed: Interrupted system call"), std::string::npos) << error;
}

TEST(Csv, RefusesMalformedRecords) {
    // A quote left open and text after a closing quote are both refused; goodRows counts the
    // records delivered before that.
    struct Case {
        const char* text;
        size_t goodRows;
    } cases[] = {
        {"a,b\n\"open,c\n", 1},
        {"a,\"b\"x,c\n", 0},
    };
    for (const auto& c : cases) {
        std::string error;
        Rows rows = ReadAll(c.text, nullptr, &error);
        EXPECT_EQ(rows.size(), c.goodRows) << c.text;
        EXPECT_NE(error, "") << c.text;
    }
}

TEST(Csv, WrittenRecordsReadBack) {
    std::vector<std::string> fields = {"plain", "with, comma", "quote \" in", "line\r\nbreak", ""};
    std::string text = CsvRecord(fields);
    EXPECT_EQ(text.substr(0, 20), "plain,\"with, comma\",");
    // An empty last field is written as nothing, not as a pair of quotes, and the record ends in
    // CR LF. That ending lets two records be joined below without a separator.
    EXPECT_EQ(text.substr(text.size() - 3), ",\r\n");
    Rows rows = ReadAll(text + text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], fields);
    EXPECT_EQ(rows[1], fields);
}

}  // namespace
