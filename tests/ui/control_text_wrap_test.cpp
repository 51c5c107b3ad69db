/*
 * Runs TextWrap over a table of inputs through one parameterised body. A \x03 byte at the start of
 * a paragraph centres its lines: the column is half of the space left over, rounded down, so 19
 * characters in 80 columns start at 30 and "three" in 8 starts at 1. Lines of an unmarked
 * paragraph start at column 0.
 */
#include "ui/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

struct WrapCase {
    const char* name;
    std::string text;
    int width;
    std::vector<std::pair<int, std::string>> lines;  // column, text
};

class TextWrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapTest, Lines) {
    const auto& c = GetParam();
    auto lines = TextWrap(c.text, c.width);
    // Ends the case when the counts differ, so the loop below cannot index past the shorter list.
    ASSERT_EQ(lines.size(), c.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].column, c.lines[i].first) << "line " << i;
        EXPECT_EQ(lines[i].text, c.lines[i].second) << "line " << i;
    }
}

// The literal is split where the text after the mark begins with a hex digit, as in "abc" or
// "Cadenzo", because \x03abc would be read as one long escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWrapTest,
    ::testing::Values(
        WrapCase{"plain", "Hello", 10, {{0, "Hello"}}},
        WrapCase{"centred",
                 "\x03"
                 "abc",
                 10,
                 {{3, "abc"}}},
        // Leading blanks are part of a centred line (" Cadenzo v2.0").
        WrapCase{"centredLeadingBlank", "\x03 ab", 10, {{3, " ab"}}},
        WrapCase{"lineEnds", "one\n\ntwo", 10, {{0, "one"}, {0, ""}, {0, "two"}}},
        WrapCase{"breaksAtWords", "the quick brown fox", 10, {{0, "the quick"}, {0, "brown fox"}}},
        WrapCase{"longWordIsCut", "abcdefghijkl", 5, {{0, "abcde"}, {0, "fghij"}, {0, "kl"}}},
        WrapCase{"centredWrapped", "\x03one two three", 8, {{0, "one two"}, {1, "three"}}},
        // The mark holds for its own paragraph only.
        WrapCase{"markPerParagraph",
                 "\x03"
                 "ab\ncd",
                 6,
                 {{2, "ab"}, {0, "cd"}}},
        WrapCase{"versionLine",
                 "\x03"
                 "Cadenzo version 2.0",
                 80,
                 {{30, "Cadenzo version 2.0"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui
