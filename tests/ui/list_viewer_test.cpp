/*
 * Drives a string list viewer with scripted keys, mouse events and scroll bar changes, then checks
 * focus, top item, colours and drawn rows. The fixture puts the list in a dialog with a bar, an
 * input line that can take the focus away, and a listener that records selection broadcasts. Input
 * is only queued by the terminal script, so each test pumps before it checks the result. Calls
 * made directly on the list, such as ItemsSet, are checked at once.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/input_line.h"
#include "ui/list_viewer.h"
#include "ui/scroll_bar.h"

namespace ui::testing {
namespace {

// Notes the items the list reports as selected.
struct SelectionListener : View {
    // An empty rectangle keeps this view off the screen; it is in the dialog only to receive
    // broadcasts.
    SelectionListener() : View(Rect(0, 0, 0, 0)) {}
    std::vector<int> selected;
    void HandleEvent(Event& ev) override {
        // The event is not consumed, and the index is read when the broadcast arrives, so later
        // focus moves do not change what was recorded.
        if (ev.IsBroadcast(cmListItemSelected))
            selected.push_back(static_cast<ListViewer*>(ev.message.info)->FocusedItem());
    }
};

std::vector<std::string> Items(int n) {
    std::vector<std::string> items;
    for (int i = 0; i < n; ++i) items.push_back("item " + std::to_string(i));
    return items;
}

// A list of 20 items, 5 rows shown, with its scroll bar, in a dialog at
// (0, 0): screen origin (0, 1). The list is on screen rows 3 to 7, columns
// 2 to 19; the bar in column 20.
class ListViewerTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        dialog = DialogOpen(Rect(0, 0, 60, 12));
        line = dialog->Insert(std::make_unique<InputLine>(Rect(30, 2, 40, 3), 5));
        // The bar comes before the list because the list's constructor takes a pointer to it.
        bar = dialog->Insert(std::make_unique<ScrollBar>(Rect(20, 2, 21, 7)));
        list = dialog->Insert(
            std::make_unique<StringListViewer>(Rect(2, 2, 20, 7), 1, bar, Items(20)));
        listener = dialog->Insert(std::make_unique<SelectionListener>());
        list->Focus();
        Pump();
    }
    RecordingDialog* dialog = nullptr;
    InputLine* line = nullptr;
    ScrollBar* bar = nullptr;
    StringListViewer* list = nullptr;
    SelectionListener* listener = nullptr;
};

TEST_F(ListViewerTest, KeysMoveTheFocusAndTheBarFollows) {
    struct Step {
        uint16_t key;
        int focused;
        int top;
    };
    // Steps build on each other, so their order matters. With 5 rows, pageDown takes item 1 to 6
    // and the top to 2, since 6 must be the last row. Home and end stay within the visible rows:
    // from top 3 they give 3 and 7.
    const Step steps[] = {
        {keys::down, 1, 0},   {keys::pageDown, 6, 2}, {keys::down, 7, 3},
        {keys::home, 3, 3},   {keys::end, 7, 3},      {keys::ctrlPageDown, 19, 15},
        {keys::down, 19, 15}, {keys::pageUp, 14, 14}, {keys::ctrlPageUp, 0, 0},
        {keys::up, 0, 0},
    };
    for (const Step& s : steps) {
        Key(s.key);
        Pump();
        EXPECT_EQ(list->FocusedItem(), s.focused) << "key " << s.key;
        EXPECT_EQ(list->TopItem(), s.top) << "key " << s.key;
        EXPECT_EQ(bar->Value(), s.focused) << "key " << s.key;
    }
}

TEST_F(ListViewerTest, ShowsItemsFromTheTopWithTheFocusedOneLit) {
    // Six downs focus item 6 and scroll the top to 2, so screen row 7 is the lit one.
    for (int i = 0; i < 6; ++i) Key(keys::down);
    Pump();
    EXPECT_EQ(Row(3, 2, 18), " item 2           ");
    EXPECT_EQ(Row(7, 2, 18), " item 6           ");
    EXPECT_EQ(Attr(5, 7), PaletteEntry(31 + DialogColour::listFocused));
    EXPECT_EQ(Attr(5, 6), PaletteEntry(31 + DialogColour::listNormal));
    // Without the focus the item is not lit.
    line->Focus();
    Pump();
    EXPECT_EQ(Attr(5, 7), PaletteEntry(31 + DialogColour::listNormal));
}

TEST_F(ListViewerTest, ClickFocusesDoubleClickAndSpaceSelect) {
    line->Focus();
    // Screen row 5 is the third list row, and with top 0 that is item 2.
    term.ClickPush(5, 5);
    Pump();
    EXPECT_TRUE(list->Focused());
    EXPECT_EQ(list->FocusedItem(), 2);
    EXPECT_TRUE(listener->selected.empty());
    term.DoubleClickPush(5, 6);
    Pump();
    EXPECT_EQ(listener->selected, std::vector<int>{3});
    Key(keys::down);
    Key(keys::space);
    Pump();
    EXPECT_EQ(listener->selected, (std::vector<int>{3, 4}));
    // A click below the last item of a short list focuses nothing new.
    list->ItemsSet(Items(2));
    // Row 7 would be item 4, but two items remain, so the focus stays on 1, where the shrink put
    // it.
    term.ClickPush(5, 7);
    Pump();
    EXPECT_EQ(list->FocusedItem(), 1);
}

TEST_F(ListViewerTest, BarMovesTheList) {
    // Item 12 is brought in as the last visible row, hence top 12 - 4 = 8.
    bar->ValueSet(12);
    Pump();
    EXPECT_EQ(list->FocusedItem(), 12);
    EXPECT_EQ(list->TopItem(), 8);
    // The bar's down arrow at its bottom cell.
    term.ClickPush(20, 7);
    Pump();
    EXPECT_EQ(list->FocusedItem(), 13);
}

TEST_F(ListViewerTest, WheelScrolls) {
    // Each wheel step moves the focus by 3: two down give 6, one up gives 3.
    term.MousePush(platform::MouseAction::wheelDown, 5, 4, 0, 0);
    term.MousePush(platform::MouseAction::wheelDown, 5, 4, 0, 0);
    Pump();
    EXPECT_EQ(list->FocusedItem(), 6);
    term.MousePush(platform::MouseAction::wheelUp, 5, 4, 0, 0);
    Pump();
    EXPECT_EQ(list->FocusedItem(), 3);
}

TEST_F(ListViewerTest, RangeShrinkKeepsTheFocusInside) {
    list->ItemFocus(18);
    list->ItemsSet(Items(4));
    EXPECT_EQ(list->FocusedItem(), 3);
    EXPECT_EQ(list->TopItem(), 0);
    // An empty list reports -1 as its focus, and a key must leave it blank.
    list->ItemsSet({});
    EXPECT_EQ(list->FocusedItem(), -1);
    Key(keys::down);
    Pump();
    EXPECT_EQ(Row(3, 2, 18), std::string(18, ' '));
}

TEST_F(ListViewerTest, ColumnsFillTopToBottom) {
    auto* wide = dialog->Insert(
        std::make_unique<StringListViewer>(Rect(30, 4, 50, 7), 2, nullptr, Items(9)));
    wide->Focus();
    Key(keys::right);
    Pump();
    EXPECT_EQ(wide->FocusedItem(), 3);
    // Two columns of 10 with a divider between them.
    EXPECT_EQ(Row(5, 30, 20), " item 0  \xB3 item 3   ");
    // Right moves one column, which is 3 items here. From 3 the two keys reach 6 and then 9, held
    // at the last item, 8. The top moves by a whole column, to 3, so that items 6 to 8 fill the
    // second one.
    Key(keys::right);
    Key(keys::right);
    Pump();
    EXPECT_EQ(wide->FocusedItem(), 8);
    EXPECT_EQ(wide->TopItem(), 3);
}

}  // namespace
}  // namespace ui::testing
