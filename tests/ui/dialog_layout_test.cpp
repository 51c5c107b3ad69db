/*
 * Drives whole dialogs through a scripted terminal and checks what they draw, return and store.
 * Controls are inserted into a Dialog and keys are queued with Key; then Pump handles them for a
 * dialog left open, or RunModal runs the dialog until a command ends it. The keys have to be
 * queued before RunModal, since that call returns only once the dialog has ended. Other tests call
 * Valid, DataSet and DataGet on the dialog directly, or compare the colours of single screen cells
 * with the application palette.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/history_button.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/static_text.h"

namespace ui::testing {
namespace {

class DialogTest : public ControlTest {};

// The Song Entry layout: labels, lines and history buttons, two buttons.
TEST_F(DialogTest, ControlsShowAtTheirBounds) {
    auto* d = DialogOpen(Rect(0, 0, 69, 12), "Song Entry");
    auto* name = d->Insert(std::make_unique<InputLine>(Rect(12, 2, 64, 3), 50));
    d->Insert(std::make_unique<HistoryButton>(Rect(64, 2, 67, 3), name, 110));
    d->Insert(std::make_unique<Label>(Rect(4, 2, 9, 3), "Name"));
    d->Insert(std::make_unique<Button>(Rect(45, 9, 55, 11), "~S~ave", cmOk));
    d->Insert(std::make_unique<Button>(Rect(56, 9, 65, 11), "~C~lose", cmCancel));
    name->TextSet("Yesterday");
    Pump();
    // The desktop starts on screen row 1.
    EXPECT_NE(Row(1).find(" Song Entry "), std::string::npos) << term.ScreenText();
    // Row takes the screen row, the first column and the number of columns. Controls on dialog row
    // 2 are therefore read from row 3.
    EXPECT_EQ(Row(3, 4, 5), " Name");
    EXPECT_EQ(Row(3, 12, 11), " Yesterday ");
    EXPECT_EQ(Row(3, 64, 3), "\xDE\x19\xDD");
    // Buttons: the title centred on the face, a shadow beside and under it.
    EXPECT_EQ(Row(10, 45, 10), "   Save  \xDC");
    // The shadow row starts two columns in, so a button 10 columns wide has 8 shadow cells below
    // it and the 9 column one has 7. The title row gives its last column to the shadow.
    EXPECT_EQ(Row(11, 45, 10), "  " + std::string(8, '\xDF'));
    EXPECT_EQ(Row(10, 56, 9), "  Close \xDC");
    EXPECT_EQ(Row(11, 56, 9), "  " + std::string(7, '\xDF'));
}

// The box is 40 by 9, so centring gives column (80 - 40) / 2 = 20 and row (23 - 9) / 2 = 7. With
// one axis only, the other keeps the coordinates passed to the constructor.
TEST_F(DialogTest, CentredOnInsertion) {
    struct Case {
        uint16_t options;
        Rect expected;
    };
    // The desktop is 80 by 23.
    for (const Case& c :
         {Case{optCentre, Rect(20, 7, 60, 16)}, Case{optCentreX, Rect(20, 3, 60, 12)},
          Case{optCentreY, Rect(5, 7, 45, 16)}}) {
        auto d = std::make_unique<Dialog>(Rect(5, 3, 45, 12), "Box");
        // Set before Insert, because the position is worked out on insertion.
        d->options |= c.options;
        auto* shown = desktop->Insert(std::move(d));
        EXPECT_EQ(shown->Bounds(), c.expected) << "options " << c.options;
        desktop->Destroy(shown);
        Pump();
    }
}

// Runs a dialog modally on the desktop with what is scripted.
uint16_t RunModal(Desktop* desktop, std::unique_ptr<Dialog> d) {
    return desktop->ExecView(std::move(d));
}

// Focus starts in the input line, the first selectable control inserted. In "tabThenSpace" the Tab
// therefore moves to OK and Space presses it, while "enterPressesDefault" works from the line
// without moving the focus.
TEST_F(DialogTest, ModalEndsWithTheCommandGiven) {
    struct Case {
        const char* name;
        uint8_t okFlags;
        std::vector<uint16_t> keys;
        uint16_t result;
    };
    const Case cases[] = {
        {"escCancels", buttonNormal, {keys::esc}, cmCancel},
        {"enterPressesDefault", buttonDefault, {keys::enter}, cmOk},
        // Without a default button Enter in a line does nothing.
        {"enterWithoutDefault", buttonNormal, {keys::enter, keys::esc}, cmCancel},
        {"shortcutLetter", buttonNormal, {keys::Alt('n')}, cmNo},
        {"tabThenSpace", buttonNormal, {keys::tab, keys::space}, cmOk},
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<Dialog>(Rect(10, 2, 50, 12), "Modal");
        d->Insert(std::make_unique<InputLine>(Rect(2, 2, 20, 3), 10));
        d->Insert(std::make_unique<Button>(Rect(2, 6, 12, 8), "O~K~", cmOk, c.okFlags));
        d->Insert(std::make_unique<Button>(Rect(14, 6, 24, 8), "~N~o", cmNo));
        for (uint16_t k : c.keys) Key(k);
        EXPECT_EQ(RunModal(desktop, std::move(d)), c.result) << c.name;
        // Shows that no key was left over, so the dialog ended on the last key of the case and not
        // on an earlier one.
        EXPECT_TRUE(term.ScriptEmpty()) << c.name;
    }
}

// A focused button takes Enter; the button built as the default takes it
// while the focus is elsewhere, and again once the focus has left a button.
TEST_F(DialogTest, EnterPressesTheFocusedButtonElseTheDefault) {
    struct Case {
        const char* name;
        bool withLine;  // an input line first; else the box of the start-up "Warning"
        std::vector<uint16_t> keys;
        uint16_t result;
    };
    // Without the line there are two Tab stops, so Tab and Shift+Tab both lead from Cancel to OK.
    // With it the order is line, OK, Cancel, and the third Tab wraps back to the line, where Enter
    // means Cancel again.
    const Case cases[] = {
        // The "Warning" box starts on its default, Cancel.
        {"enterOnTheDefault", false, {keys::enter}, cmCancel},
        {"tabToOkThenEnter", false, {keys::tab, keys::enter}, cmOk},
        {"tabToOkAndBack", false, {keys::tab, keys::tab, keys::enter}, cmCancel},
        {"shiftTabToOk", false, {keys::shiftTab, keys::enter}, cmOk},
        {"spaceOnTheDefault", false, {keys::space}, cmCancel},
        // From a line Enter means the default; on a button, that button.
        {"enterInTheLine", true, {keys::enter}, cmCancel},
        {"tabToOk", true, {keys::tab, keys::enter}, cmOk},
        {"tabToCancel", true, {keys::tab, keys::tab, keys::enter}, cmCancel},
        {"backInTheLine", true, {keys::tab, keys::tab, keys::tab, keys::enter}, cmCancel},
        {"lineAfterOk", true, {keys::tab, keys::shiftTab, keys::enter}, cmCancel},
    };
    for (const Case& c : cases) {
        auto d = std::make_unique<Dialog>(Rect(1, 1, 40, 15), "Warning");
        d->options |= optCentre;
        d->flags = 0;
        d->Insert(std::make_unique<StaticText>(Rect(2, 2, 37, 10), "\x03 Create New Databases?"));
        if (c.withLine) d->Insert(std::make_unique<InputLine>(Rect(2, 9, 20, 10), 10));
        d->Insert(std::make_unique<Button>(Rect(5, 11, 15, 13), "~O~K", cmOk));
        auto* cancel = d->Insert(
            std::make_unique<Button>(Rect(24, 11, 34, 13), "~C~ancel", cmCancel, buttonDefault));
        // OK was inserted first and would otherwise have the focus; the cases without a line count
        // their Tabs from Cancel.
        if (!c.withLine) cancel->Select();
        for (uint16_t k : c.keys) Key(k);
        EXPECT_EQ(RunModal(desktop, std::move(d)), c.result) << c.name;
        EXPECT_TRUE(term.ScriptEmpty()) << c.name;
    }
}

// Outside a modal run OK and Cancel do not end the dialog. Both commands arrive in the dialog's
// own list, in key order, and the dialog stays on the desktop.
TEST_F(DialogTest, ModelessDialogKeepsOkAndCancelForItself) {
    auto* d = DialogOpen(Rect(10, 2, 50, 12));
    d->Insert(std::make_unique<InputLine>(Rect(2, 2, 20, 3), 10));
    d->Insert(std::make_unique<Button>(Rect(2, 6, 12, 8), "~S~ave", cmOk));
    Key(keys::Alt('s'));
    Key(keys::esc);
    Pump();
    EXPECT_EQ(d->commands, (std::vector<uint16_t>{cmOk, cmCancel}));
    EXPECT_TRUE(desktop->Contains(d));
}

// A line whose answer to the validity query is set by the test, and which
// notes that it was asked.
class CheckedLine : public InputLine {
  public:
    // The line keeps a reference to asked, so the vector must outlive it. Several lines can share
    // one vector, which then shows the order in which they were asked.
    CheckedLine(const Rect& r, int id, std::vector<int>& asked, uint16_t command = 232)
        : InputLine(r, 10), id_(id), command_(command), asked_(asked) {}
    bool answer = true;
    // Queries for other commands are answered with true and leave no trace in asked, whatever
    // answer holds.
    bool Valid(uint16_t command) override {
        if (command == command_) asked_.push_back(id_);
        return command != command_ || answer;
    }

  private:
    int id_;
    uint16_t command_;
    std::vector<int>& asked_;
};

TEST_F(DialogTest, ValidityAskedInReverseOrderStoppingAtTheFirstInvalid) {
    struct Case {
        std::vector<bool> answers;
        std::vector<int> asked;
        bool valid;
    };
    const Case cases[] = {
        {{true, true, true}, {2, 1, 0}, true},
        {{false, false, false}, {2}, false},
        {{false, true, true}, {2, 1, 0}, false},
        {{true, false, true}, {2, 1}, false},
    };
    for (const Case& c : cases) {
        std::vector<int> asked;
        auto* d = DialogOpen(Rect(0, 0, 40, 10));
        for (int i = 0; i < 3; ++i) {
            auto* line =
                d->Insert(std::make_unique<CheckedLine>(Rect(2, 1 + i, 20, 2 + i), i, asked));
            line->answer = c.answers[i];
        }
        EXPECT_EQ(d->Valid(232), c.valid);
        EXPECT_EQ(asked, c.asked);
        // Cancel asks nothing.
        asked.clear();
        EXPECT_TRUE(d->Valid(cmCancel));
        EXPECT_TRUE(asked.empty());
        // The lines refer to asked, which ends with this round, so the dialog has to go before
        // that.
        desktop->Destroy(d);
        Pump();
    }
}

TEST_F(DialogTest, ModalOkWaitsForValidFields) {
    std::vector<int> asked;
    auto d = std::make_unique<Dialog>(Rect(10, 2, 50, 12), "Modal");
    // Listens for cmOk instead of the default 232, because the modal dialog passes the command
    // that is about to end it to Valid.
    auto* line = d->Insert(std::make_unique<CheckedLine>(Rect(2, 2, 20, 3), 0, asked, cmOk));
    d->Insert(std::make_unique<Button>(Rect(2, 6, 12, 8), "O~K~", cmOk));
    line->answer = false;
    // OK is refused while the line says no; OK after it agrees ends the dialog.
    Key(keys::Alt('k'));
    // Runs in script order between the two Alt+K presses. By then the first has been refused after
    // one query, and the changed answer lets the second through. The pointer line stays usable
    // after the move below, since moving a unique_ptr does not move the object it owns.
    term.StepPush([&] {
        EXPECT_EQ(asked.size(), 1u);
        line->answer = true;
    });
    Key(keys::Alt('k'));
    EXPECT_EQ(RunModal(desktop, std::move(d)), cmOk);
    EXPECT_EQ(asked.size(), 2u);
}

// The record follows the order of insertion, not the position on screen: the last line sits above
// the button but was inserted after it. Label and button add no bytes.
TEST_F(DialogTest, DataRecordInCreationOrder) {
    auto* d = DialogOpen(Rect(0, 0, 60, 16));
    auto* first = d->Insert(std::make_unique<InputLine>(Rect(2, 1, 12, 2), 5));
    d->Insert(std::make_unique<Label>(Rect(14, 1, 20, 2), "Label", first));
    auto* boxes = d->Insert(std::make_unique<CheckBoxes>(
        Rect(2, 3, 20, 6), std::vector<std::string>{"CD", "LP", "Cassette"}));
    auto* radios = d->Insert(std::make_unique<RadioButtons>(
        Rect(22, 3, 40, 6), std::vector<std::string>{"LPT1", "LPT2", "COM1"}));
    d->Insert(std::make_unique<Button>(Rect(2, 12, 12, 14), "O~K~", cmOk));
    auto* last = d->Insert(std::make_unique<InputLine>(Rect(2, 8, 12, 9), 3));
    // An input line takes a length byte plus its maximum, so 5 gives 6 bytes and 3 gives 4. Check
    // boxes and radio buttons take a 16 bit value each, for 14 bytes in all.
    ASSERT_EQ(d->DataSize(), 6u + 2u + 2u + 4u);

    // The first line counts 3 characters, so the two x bytes are padding and do not show. The
    // value 5 has bits 0 and 2 set, which checks CD and Cassette; the radio value 2 is an index
    // and picks the third button, COM1.
    const std::vector<uint8_t> in{3,    'a',  'b',  'c', 'x', 'x', 0x05,
                                  0x00, 0x02, 0x00, 2,   'Y', 'Z', 0};
    d->DataSet(in);
    EXPECT_EQ(first->Text(), "abc");
    EXPECT_EQ(boxes->value, 5);
    EXPECT_EQ(radios->value, 2);
    EXPECT_EQ(last->Text(), "YZ");
    Pump();
    // The dialog's row 0 is screen row 1.
    EXPECT_EQ(Row(4, 2, 10), " [X] CD   ");
    EXPECT_EQ(Row(5, 2, 10), " [ ] LP   ");
    EXPECT_EQ(Row(6, 2, 13), " [X] Cassette");
    EXPECT_EQ(Row(6, 22, 9), " (\x07) COM1");
    EXPECT_EQ(Row(4, 22, 10), " ( ) LPT1 ");

    // A length byte larger than the line's maximum is cut to it.
    std::vector<uint8_t> longer = in;
    // The length 9 is cut to 5, which turns the two padding bytes into text.
    longer[0] = 9;
    d->DataSet(longer);
    EXPECT_EQ(first->Text(), "abcxx");

    first->TextSet("hi");
    // The two bytes differ so that their order shows: 0x0102 is stored low byte first, as 02 01.
    boxes->value = 0x0102;
    radios->value = 1;
    last->TextSet("");
    // Filled with a value the record does not contain, so a byte that DataGet leaves unwritten
    // makes the comparison fail.
    std::vector<uint8_t> out(d->DataSize(), 0xEE);
    d->DataGet(out);
    // Bytes behind the counted characters are zero.
    EXPECT_EQ(out,
              (std::vector<uint8_t>{2, 'h', 'i', 0, 0, 0, 0x02, 0x01, 0x01, 0x00, 0, 0, 0, 0}));
}

struct PaletteCase {
    const char* name;
    WindowScheme scheme;
    int entry;  // the application palette entry expected for a button face
};

// WithParamInterface adds the parameter to a fixture that already has its own base class, where
// TestWithParam would bring in a second test base.
class DialogPaletteTest : public ControlTest, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(DialogPaletteTest, ControlColoursMapToTheDialogEntries) {
    const auto& c = GetParam();
    // Give each entry of the application palette its own value so that a wrong
    // mapping shows.
    for (int i = 0; i < appPaletteSize; ++i) app->PaletteInUse()[i] = static_cast<uint8_t>(i + 1);
    auto* d = DialogOpen(Rect(0, 0, 60, 12));
    // Set before Pump, so the first drawing already uses the scheme under test.
    d->scheme = c.scheme;
    auto* line = d->Insert(std::make_unique<InputLine>(Rect(2, 2, 20, 3), 10));
    d->Insert(std::make_unique<StaticText>(Rect(2, 4, 20, 5), "Static"));
    d->Insert(std::make_unique<Label>(Rect(22, 2, 30, 3), "~L~abel"));
    d->Insert(std::make_unique<Button>(Rect(2, 6, 12, 8), "~P~lain", 300));
    d->Insert(std::make_unique<Button>(Rect(14, 6, 24, 8), "~D~efault", 301, buttonDefault));
    line->TextSet("text");
    Pump();
    // A button face counts as dialog colour 10, so entry 41 gives base 31, entry 73 gives 63 and
    // entry 105 gives 95.
    const int base = c.entry - 10;  // dialog colour 1 is entry base + 1
    // Palette slot i holds i + 1, so the attribute read from the screen is the one-based number of
    // the entry that was used. The coordinates are screen ones, a row below those given to the
    // controls.
    auto expect = [&](int x, int y, int dialogColour, const char* what) {
        EXPECT_EQ(Attr(x, y), base + dialogColour) << c.name << ": " << what;
    };
    // The text begins one column inside the line, so column 3 holds its first letter, while column
    // 10 lies behind the four letters of "text".
    expect(3, 3, DialogColour::inputSelected, "input line, focused, its text selected");
    expect(10, 3, DialogColour::inputNormal, "input line after the text");
    expect(2, 5, DialogColour::staticText, "static text");
    expect(22, 3, DialogColour::labelNormal, "label");
    expect(23, 3, DialogColour::labelShortcut, "label shortcut");
    expect(3, 7, DialogColour::buttonNormal, "button face");
    // The title is centred on the face, which puts the P of "Plain" in column 4. Column 11, the
    // last one of the button, belongs to the shadow.
    expect(4, 7, DialogColour::buttonShortcut, "button shortcut");
    expect(11, 7, DialogColour::buttonShadow, "button shadow");
    expect(22, 7, DialogColour::buttonDefault, "default button face");
}

INSTANTIATE_TEST_SUITE_P(Schemes, DialogPaletteTest,
                         ::testing::Values(PaletteCase{"gray", WindowScheme::gray, 41},
                                           PaletteCase{"blue", WindowScheme::blue, 73},
                                           PaletteCase{"cyan", WindowScheme::cyan, 105}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ui::testing
