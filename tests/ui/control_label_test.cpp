/*
 * Tests how labels pass the focus to a linked control, leave their letter to others when unlinked,
 * and change colour with the focus; a last test covers the layout of static text. Each test starts
 * from a fresh dialog whose first input line has the focus. Screen rows are one more than dialog
 * rows, because the desktop begins at row 1.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/button.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/static_text.h"

namespace ui::testing {
namespace {

// A dialog at (0, 0), screen origin (0, 1): two lines, one with a linked
// label, one with a plain label of the same layout.
class LabelTest : public ControlTest {
  protected:
    void SetUp() override {
        // Must come first, as it sets the desktop that DialogOpen inserts into.
        ControlTest::SetUp();
        dialog = DialogOpen(Rect(0, 0, 60, 10));
        first = dialog->Insert(std::make_unique<InputLine>(Rect(12, 2, 30, 3), 10));
        second = dialog->Insert(std::make_unique<InputLine>(Rect(12, 4, 30, 5), 10));
        // The label takes a pointer to its control, so the line has to exist before it.
        linked = dialog->Insert(std::make_unique<Label>(Rect(2, 4, 11, 5), "~A~rtist", second));
        plain = dialog->Insert(std::make_unique<Label>(Rect(2, 6, 11, 7), "~D~evice"));
        Pump();
    }
    // Turns a dialog colour role into its palette attribute: role 1 is entry 32. Inside the
    // fixture this name hides the class Dialog.
    uint8_t Dialog(uint8_t colour) const { return PaletteEntry(31 + colour); }

    RecordingDialog* dialog = nullptr;
    InputLine* first = nullptr;
    InputLine* second = nullptr;
    Label* linked = nullptr;
    Label* plain = nullptr;
};

TEST_F(LabelTest, ShortcutFocusesTheLinkedControl) {
    struct Case {
        const char* name;
        std::function<void(platform::HeadlessTerminal&)> input;
    };
    const Case cases[] = {
        {"alt", [](auto& t) { t.KeyPush(keys::Alt('a')); }},
        {"click", [](auto& t) { t.ClickPush(4, 5); }},
    };
    for (const Case& c : cases) {
        // Puts the focus back, so the click case cannot pass on what the Alt case left behind.
        first->Focus();
        c.input(term);
        Pump();
        EXPECT_TRUE(second->Focused()) << c.name;
    }
}

TEST_F(LabelTest, PlainLetterFromALineTypesInstead) {
    Type("a");
    Pump();
    EXPECT_TRUE(first->Focused());
    EXPECT_EQ(first->Text(), "a");
}

TEST_F(LabelTest, PlainLabelLeavesItsLetterToOthers) {
    // A button with the same letter takes Alt+D although the label shows it.
    auto* button = dialog->Insert(std::make_unique<Button>(Rect(40, 6, 50, 8), "~D~o", 300));
    (void)button;
    Key(keys::Alt('d'));
    Pump();
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{300});
    // The button is pressed by its letter without taking the focus from the line.
    EXPECT_TRUE(first->Focused());
}

TEST_F(LabelTest, LitWhileItsControlHasTheFocus) {
    // " Artist" from column 2: the shortcut letter at column 3.
    EXPECT_EQ(Row(5, 2, 8), " Artist ");
    // Column 4 holds the "r", an ordinary letter, so the shortcut colour does not interfere.
    EXPECT_EQ(Attr(4, 5), Dialog(DialogColour::labelNormal));
    EXPECT_EQ(Attr(3, 5), Dialog(DialogColour::labelShortcut));
    second->Focus();
    Pump();
    EXPECT_EQ(Attr(4, 5), Dialog(DialogColour::labelSelected));
    first->Focus();
    Pump();
    EXPECT_EQ(Attr(4, 5), Dialog(DialogColour::labelNormal));
}

TEST_F(LabelTest, StaticTextCentresMarkedLinesAndBreaksWords) {
    // The leading \x03 centres its line. The literal is split because "C" and "e" are hex digits
    // and would otherwise be read as part of the escape.
    dialog->Insert(std::make_unique<StaticText>(Rect(32, 1, 52, 5),
                                                "\x03"
                                                "Centred\nleft aligned words here"));
    Pump();
    // Seven letters in 20 columns leave 13 blanks, 6 before and 7 after.
    EXPECT_EQ(Row(2, 32, 20), "      Centred       ");
    // "left aligned words" takes 18 columns; " here" would make 23, so the line breaks before that
    // word.
    EXPECT_EQ(Row(3, 32, 20), "left aligned words  ");
    EXPECT_EQ(Row(4, 32, 20), "here                ");
    // This cell is a blank left of the centred text, so the padding has the text's colour too.
    EXPECT_EQ(Attr(32, 2), Dialog(DialogColour::staticText));
}

}  // namespace
}  // namespace ui::testing
