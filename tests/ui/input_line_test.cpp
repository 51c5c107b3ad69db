#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/input_line.h"

namespace ui::testing {
namespace {

// Two lines in a dialog at (0, 0), screen origin (0, 1). The first is 12
// columns wide (10 for text, one each side for the arrows) and holds 20
// characters; it is on screen row 3 from column 2, its text from column 3.
class InputLineTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        dialog = DialogOpen(Rect(0, 0, 60, 10));
        line = dialog->Insert(std::make_unique<InputLine>(Rect(2, 2, 14, 3), 20));
        other = dialog->Insert(std::make_unique<InputLine>(Rect(2, 4, 14, 5), 5));
        Pump();
    }
    // Give the line a text and the focus, as a window showing a value does.
    void Start(std::string_view text) {
        other->Focus();
        line->TextSet(text);
        line->Focus();
    }
    RecordingDialog* dialog = nullptr;
    InputLine* line = nullptr;
    InputLine* other = nullptr;
};

struct EditCase {
    const char* name;
    const char* start;
    std::vector<uint16_t> keys;  // character keys are their byte
    const char* text;
    int cursor;
};

class InputLineEditTest : public InputLineTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(InputLineEditTest, Keys) {
    const EditCase& c = GetParam();
    Start(c.start);
    for (uint16_t k : c.keys) Key(k);
    Pump();
    EXPECT_EQ(line->Text(), c.text);
    EXPECT_EQ(line->CursorPos(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Editing, InputLineEditTest,
    ::testing::Values(
        // The focus selects the whole text, so typing replaces it.
        EditCase{"typingReplacesTheSelection", "Hello", {'a', 'b'}, "ab", 2},
        EditCase{"backspaceDeletesTheSelection", "Hello", {keys::backspace}, "", 0},
        EditCase{"homeThenInsert", "Hello", {keys::home, 'X'}, "XHello", 1},
        EditCase{"endThenBackspace", "Hello", {keys::end, keys::backspace}, "Hell", 4},
        EditCase{"homeThenDel", "Hello", {keys::home, keys::del}, "ello", 0},
        EditCase{"delAtTheEnd", "Hello", {keys::end, keys::del}, "Hello", 5},
        EditCase{"backspaceAtTheStart", "Hello", {keys::home, keys::backspace}, "Hello", 0},
        EditCase{"leftThenInsert", "Hello", {keys::left, 'X'}, "HellXo", 5},
        EditCase{"rightStopsAtTheEnd", "ab", {keys::right, keys::right, 'c'}, "abc", 3},
        EditCase{"overwrite", "Hello", {keys::insert, keys::home, 'a', 'b'}, "abllo", 2},
        EditCase{"overwriteAppendsAtTheEnd", "ab", {keys::insert, keys::end, 'c'}, "abc", 3},
        EditCase{"insertTwiceInsertsAgain",
                 "ab",
                 {keys::insert, keys::insert, keys::home, 'c'},
                 "cab",
                 1},
        EditCase{"ctrlYEmpties", "Hello", {keys::home, keys::Ctrl('Y')}, "", 0},
        EditCase{"shiftHomeSelectsThenTypingReplaces",
                 "Hello",
                 {keys::left, keys::left, keys::shiftHome, 'Z'},
                 "Zlo",
                 1},
        EditCase{"ctrlArrowsMoveByWords",
                 "one two three",
                 {keys::home, keys::ctrlRight, keys::ctrlRight, 'X'},
                 "one two Xthree",
                 9},
        EditCase{"fullLineTakesNoMore",
                 "12345678901234567890",
                 {keys::end, 'x'},
                 "12345678901234567890",
                 20},
        EditCase{"keysLeftToTheDialogChangeNothing",
                 "ab",
                 {keys::up, keys::enter, keys::F(2)},
                 "ab",
                 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputLineTest, MaximumLengthHoldsForTypingAndSetting) {
    other->Focus();
    Type("abcdefg");
    Pump();
    EXPECT_EQ(other->Text(), "abcde");
    other->TextSet("123456789");
    EXPECT_EQ(other->Text(), "12345");
}

TEST_F(InputLineTest, ScrollsWithArrowsAtTheEnds) {
    Type("abcdefghijklmno");
    Pump();
    // Ten characters show, and the cursor after them stands on the last column.
    EXPECT_EQ(line->FirstPos(), 5);
    EXPECT_EQ(Row(3, 2, 12), "\x11" "fghijklmno ");
    EXPECT_EQ(term.CursorColumn(), 13);
    EXPECT_EQ(term.CursorRow(), 3);
    Key(keys::home);
    Pump();
    EXPECT_EQ(Row(3, 2, 12), " abcdefghij\x10");
    EXPECT_EQ(term.CursorColumn(), 3);
    EXPECT_EQ(Attr(13, 3), PaletteEntry(31 + DialogColour::inputArrows));
    // Deleting at the left end brings the hidden text back into view.
    Key(keys::end);
    for (int i = 0; i < 10; ++i) Key(keys::backspace);
    Pump();
    EXPECT_EQ(line->Text(), "abcde");
    EXPECT_EQ(Row(3, 2, 12), " abcde      ");
}

// A value as long as the shown columns (a full field: ten characters in a
// line twelve wide) shows whole, without focus, with it, and at its end.
TEST_F(InputLineTest, AFullFieldShowsWhole) {
    line->TextSet("0123456789");
    Pump();
    EXPECT_EQ(line->FirstPos(), 0);
    EXPECT_EQ(Row(3, 2, 12), " 0123456789 ");
    Key(keys::end);
    Pump();
    EXPECT_EQ(line->FirstPos(), 0);
    EXPECT_EQ(Row(3, 2, 12), " 0123456789 ");
    EXPECT_EQ(term.CursorColumn(), 13);
    // One more character scrolls the first out of view.
    Type("a");
    Pump();
    EXPECT_EQ(Row(3, 2, 12),
              "\x11"
              "123456789a ");
}

TEST_F(InputLineTest, SelectionShownOnlyWithTheFocus) {
    Start("Hello");
    Pump();
    const uint8_t selected = PaletteEntry(31 + DialogColour::inputSelected);
    const uint8_t normal = PaletteEntry(31 + DialogColour::inputNormal);
    EXPECT_EQ(Attr(3, 3), selected);
    EXPECT_EQ(Attr(7, 3), selected);
    EXPECT_EQ(Attr(8, 3), normal);
    other->Focus();
    Pump();
    EXPECT_EQ(Attr(3, 3), normal);
    EXPECT_FALSE(line->HasSelection());
}

TEST_F(InputLineTest, ClickPlacesTheCursor) {
    line->TextSet("abcdef");
    other->Focus();
    // Column 6 is the fourth text column: the cursor goes before "d".
    term.ClickPush(6, 3);
    Type("X");
    Pump();
    EXPECT_TRUE(line->Focused());
    EXPECT_EQ(line->Text(), "abcXdef");
    // Past the end of the text: at the end.
    term.ClickPush(12, 3);
    Type("!");
    Pump();
    EXPECT_EQ(line->Text(), "abcXdef!");
}

TEST_F(InputLineTest, DragSelectsAndDoubleClickSelectsAll) {
    Start("abcdef");
    term.DragPush(4, 3, 7, 3);  // from before "b" to before "e"
    Pump();
    EXPECT_EQ(line->SelectionStart(), 1);
    EXPECT_EQ(line->SelectionEnd(), 4);
    Type("-");
    Pump();
    EXPECT_EQ(line->Text(), "a-ef");
    term.DoubleClickPush(4, 3);
    Type("new");
    Pump();
    EXPECT_EQ(line->Text(), "new");
}

TEST_F(InputLineTest, OverwriteShowsABlockCursor) {
    Key(keys::insert);
    Pump();
    EXPECT_EQ(term.CursorShapeGet(), platform::CursorShape::block);
    Key(keys::insert);
    Pump();
    EXPECT_EQ(term.CursorShapeGet(), platform::CursorShape::underline);
}

TEST_F(InputLineTest, DataRecordIsACountedString) {
    line->TextSet("Help!");
    std::vector<uint8_t> out(line->DataSize(), 0xEE);
    ASSERT_EQ(out.size(), 21u);
    line->DataGet(out);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(std::string(out.begin() + 1, out.begin() + 6), "Help!");
    EXPECT_TRUE(std::all_of(out.begin() + 6, out.end(), [](uint8_t b) { return b == 0; }));
    // Bytes behind the count are ignored when the line takes a record.
    std::vector<uint8_t> in(21, 'z');
    in[0] = 2;
    line->DataSet(in);
    EXPECT_EQ(line->Text(), "zz");
}

TEST_F(InputLineTest, InvariantsHoldUnderAnyKeys) {
    // Random editing of lines of several widths and lengths: the text stays
    // within its maximum, the cursor within the text and the shown part.
    const uint16_t pool[] = {'a',
                             'b',
                             ' ',
                             keys::left,
                             keys::right,
                             keys::home,
                             keys::end,
                             keys::del,
                             keys::backspace,
                             keys::insert,
                             keys::Ctrl('Y'),
                             keys::shiftLeft,
                             keys::shiftEnd,
                             keys::ctrlLeft,
                             keys::ctrlRight};
    struct Shape {
        int width, maxLength;
    };
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (const Shape& shape : {Shape{3, 5}, Shape{6, 3}, Shape{12, 20}, Shape{52, 50}}) {
        auto* probe = dialog->Insert(
            std::make_unique<InputLine>(Rect(0, 8, shape.width, 9), shape.maxLength));
        probe->Focus();
        for (int i = 0; i < 400; ++i) {
            Key(pool[next() % std::size(pool)]);
            if (i % 50 == 49) {
                Pump();
                const int len = static_cast<int>(probe->Text().size());
                const int shown = std::max(1, shape.width - 2);
                ASSERT_LE(len, shape.maxLength);
                ASSERT_GE(probe->CursorPos(), 0);
                ASSERT_LE(probe->CursorPos(), len);
                ASSERT_LE(probe->FirstPos(), probe->CursorPos());
                // The cursor reaches at most the last column, over the right arrow.
                ASSERT_LE(probe->CursorPos() - probe->FirstPos(), shown);
                ASSERT_LE(probe->SelectionStart(), probe->SelectionEnd());
                ASSERT_LE(probe->SelectionEnd(), len);
            }
        }
        InputLine::overwrite = false;
        dialog->Destroy(probe);
        Pump();
    }
}

}  // namespace
}  // namespace ui::testing
