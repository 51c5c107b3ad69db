#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/button.h"
#include "ui/history_button.h"
#include "ui/history_list.h"
#include "ui/input_line.h"

namespace ui::testing {
namespace {

using Entries = std::vector<std::string>;

// The Song Entry layout in a dialog at (0, 0), screen origin (0, 1): Name
// (history 110) and Artist (111) with their history buttons, and a Save
// button whose command empties the fields, as the window's Save does.
class HistoryButtonTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        dialog = DialogOpen(Rect(0, 0, 69, 16), "Song Entry");
        name = dialog->Insert(std::make_unique<InputLine>(Rect(12, 2, 64, 3), 50));
        nameHistory =
            dialog->Insert(std::make_unique<HistoryButton>(Rect(64, 2, 67, 3), name, 110));
        artist = dialog->Insert(std::make_unique<InputLine>(Rect(12, 4, 64, 5), 50));
        dialog->Insert(std::make_unique<HistoryButton>(Rect(64, 4, 67, 5), artist, 111));
        dialog->Insert(std::make_unique<Button>(Rect(45, 9, 55, 11), "~S~ave", cmOk));
        dialog->onCommand = [this](uint16_t command) {
            if (command != cmOk) return;
            namesWhenSaved = HistoryEntries(110);
            name->TextSet("");
            artist->TextSet("");
        };
        Pump();
    }
    RecordingDialog* dialog = nullptr;
    InputLine* name = nullptr;
    HistoryButton* nameHistory = nullptr;
    InputLine* artist = nullptr;
    Entries namesWhenSaved;
};

TEST_F(HistoryButtonTest, RecordedWhenTheLineLosesTheFocus) {
    Type("Yesterday");
    Key(keys::tab);
    Pump();
    EXPECT_EQ(HistoryEntries(110), Entries{"Yesterday"});
    // Leaving an empty line records nothing.
    Key(keys::tab);
    Pump();
    EXPECT_EQ(HistoryCount(111), 0u);
    // A click elsewhere moves the focus too.
    artist->Focus();
    Type("Beatles");
    term.ClickPush(20, 3);
    Pump();
    EXPECT_TRUE(name->Focused());
    EXPECT_EQ(HistoryEntries(111), Entries{"Beatles"});
}

TEST_F(HistoryButtonTest, RecordedWhenAButtonIsPressedBeforeItsCommand) {
    Type("Help!");
    artist->TextSet("Beatles, The");
    Key(keys::Alt('s'));  // the focus stays on Name
    Pump();
    ASSERT_EQ(dialog->commands, std::vector<uint16_t>{cmOk});
    EXPECT_EQ(namesWhenSaved, Entries{"Help!"});
    EXPECT_EQ(HistoryEntries(111), Entries{"Beatles, The"});
    EXPECT_EQ(name->Text(), "");
    // Saving the emptied fields adds nothing.
    Key(keys::Alt('s'));
    Pump();
    EXPECT_EQ(HistoryEntries(110), Entries{"Help!"});
}

TEST_F(HistoryButtonTest, DropDownListsEntriesMostRecentFirst) {
    HistoryAdd(110, "Michelle");
    HistoryAdd(110, "Help!");
    Type("Yesterday");
    std::vector<std::string> rows;
    term.ClickPush(65, 3);
    term.StepPush([&] {
        for (int y = 4; y <= 8; ++y) rows.push_back(Row(y, 11, 55));
    });
    Key(keys::down);
    Key(keys::enter);
    Pump();
    ASSERT_EQ(rows.size(), 5u);
    // The list window sits under the line, its frame one column wider on each
    // side; the line's own text was recorded first.
    EXPECT_EQ(rows[1].substr(1, 11), " Yesterday ");
    EXPECT_EQ(rows[2].substr(1, 11), " Help!     ");
    EXPECT_EQ(rows[3].substr(1, 11), " Michelle  ");
    EXPECT_EQ(HistoryEntries(110), (Entries{"Yesterday", "Help!", "Michelle"}));
    // Enter took the focused entry, the second one.
    EXPECT_EQ(name->Text(), "Help!");
    EXPECT_TRUE(name->Focused());
    EXPECT_TRUE(name->HasSelection());
    // The window is gone.
    EXPECT_EQ(Row(5, 12, 10), "          ");
}

TEST_F(HistoryButtonTest, ScrollBarOnlyForALongList) {
    struct Case {
        int entries;
        bool bar;
    };
    for (const Case& c : {Case{3, false}, Case{12, true}}) {
        HistoryClearAll();
        for (int i = 0; i < c.entries; ++i) HistoryAdd(110, "song " + std::to_string(i));
        name->Focus();
        std::string rightEdge;
        Key(keys::down);
        term.StepPush([&] { rightEdge = Row(5, 64, 1); });
        Key(keys::esc);
        Pump();
        // The window's right frame column: the bar's up arrow, or the frame.
        EXPECT_EQ(rightEdge, c.bar ? "\x1E" : "\xBA") << c.entries << " entries";
    }
}

TEST_F(HistoryButtonTest, DownArrowInTheLineOpensAndEscTakesNothing) {
    HistoryAdd(110, "Help!");
    Type("typed");
    bool open = false;
    Key(keys::down);
    term.StepPush([&] { open = term.TextFind(" Help!"); });
    Key(keys::esc);
    Pump();
    EXPECT_TRUE(open);
    EXPECT_EQ(name->Text(), "typed");
    EXPECT_TRUE(desktop->Contains(dialog));
}

TEST_F(HistoryButtonTest, ClickOnAnEntryTakesIt) {
    HistoryAdd(111, "Doors, The");
    HistoryAdd(111, "Beatles, The");
    term.ClickPush(65, 5);  // the Artist history button: the line takes the focus
    term.ClickPush(15, 8);  // the second entry
    Pump();
    EXPECT_TRUE(artist->Focused());
    EXPECT_EQ(artist->Text(), "Doors, The");
}

TEST_F(HistoryButtonTest, ClickOutsideTheListClosesIt) {
    HistoryAdd(110, "Help!");
    term.ClickPush(65, 3);
    term.ClickPush(2, 14);
    Pump();
    EXPECT_EQ(name->Text(), "");
    EXPECT_FALSE(term.TextFind("Help!"));
}

TEST_F(HistoryButtonTest, ListsAreSharedAcrossWindows) {
    Type("Yesterday");
    Key(keys::tab);
    Pump();
    auto* other = DialogOpen(Rect(5, 5, 74, 17), "Find Song");
    auto* line = other->Insert(std::make_unique<InputLine>(Rect(12, 2, 64, 3), 50));
    other->Insert(std::make_unique<HistoryButton>(Rect(64, 2, 67, 3), line, 110));
    line->Focus();
    Key(keys::down);
    Key(keys::enter);
    Pump();
    EXPECT_EQ(line->Text(), "Yesterday");
}

TEST_F(HistoryButtonTest, ListAboveTheLineWhenThereIsNoRoomBelow) {
    auto* low = DialogOpen(Rect(0, 10, 69, 22), "Low");
    auto* line = low->Insert(std::make_unique<InputLine>(Rect(12, 9, 64, 10), 50));
    low->Insert(std::make_unique<HistoryButton>(Rect(64, 9, 67, 10), line, 112));
    for (const char* album : {"A", "B", "C", "D"}) HistoryAdd(112, album);
    line->Focus();
    // Line on screen row 20; the list ends on the row above it.
    std::string above;
    Key(keys::down);
    term.StepPush([&] { above = Row(19, 11, 4); });
    Key(keys::esc);
    Pump();
    EXPECT_EQ(above, "\xC8\xCD\xCD\xCD") << term.ScreenText();
}

}  // namespace
}  // namespace ui::testing
