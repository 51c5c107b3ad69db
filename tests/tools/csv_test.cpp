#include "tools/cadenzo_tool/csv.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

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
        "last,row,no end",
        &lines, &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"name", "artist", "album"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Help", "Beatles, The", "Help!"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Say \"Hi\"", "", "two\nlines"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"last", "row", "no end"}));
    EXPECT_EQ(lines, (std::vector<size_t>{1, 2, 3, 5}));
}

TEST(Csv, RefusesMalformedRecords) {
    struct Case {
        const char* text;
        size_t goodRows;
    } cases[] = {
        {"a,b\n\"open,c\n", 1},
        {"a,\"b\"x,c\n", 0},
        {"a,b\"c\n", 0},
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
    EXPECT_EQ(text.substr(text.size() - 3), ",\r\n");
    Rows rows = ReadAll(text + text);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], fields);
    EXPECT_EQ(rows[1], fields);
}

}  // namespace
