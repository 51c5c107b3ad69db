// The three song windows as built: size, title, help context, frame, and
// every control in creation order (which is also the Tab order).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/windows/find_song_dialog.h"
#include "catalog/windows/song_entry_dialog.h"
#include "catalog/windows/song_found_dialog.h"
#include "tests/catalog_windows/support/song_window_fixture.h"
#include "tests/catalog_windows/support/window_controls.h"
#include "ui/button.h"
#include "ui/input_line.h"

namespace {

// One expected window. Both table-driven tests walk these cases, so a window added to Cases() gets
// the layout and the Tab check alike. The width is no field because all three windows are 69 wide.
struct WindowCase {
    const char* title;
    // A factory and not a finished window: the desktop takes over what is inserted and each pass
    // closes it, so every pass needs a fresh one.
    std::function<std::unique_ptr<CatalogDialog>()> make;
    int height;
    uint16_t helpContext;
    std::vector<std::string> controls;
};

std::vector<WindowCase> Cases() {
    return {
        {"Song Entry",
         [] { return std::make_unique<SongEntryDialog>(); },
         12,
         23,
         {"song field 12,2,64,3 max 50", "history 64,2,67,3 110 line 0", "label 4,2,9,3 Name",
          "song field 12,4,64,5 max 50", "history 64,4,67,5 111 line 1", "label 2,4,9,5 Artist",
          "song field 12,6,64,7 max 50", "history 64,6,67,7 112 line 2", "label 3,6,9,7 Album",
          "button 45,9,55,11 ~S~ave 10", "button 56,9,65,11 ~C~lose 11"}},
        {"Find Song",
         [] { return std::make_unique<FindSongDialog>(); },
         12,
         24,
         {"article 12,2,64,3 max 50", "history 64,2,67,3 110 line 0", "label 4,2,9,3 Name",
          "article 12,4,64,5 max 50", "history 64,4,67,5 111 line 1", "label 2,4,9,5 Artist",
          "article 12,6,64,7 max 50", "history 64,6,67,7 112 line 2", "label 3,6,9,7 Album",
          "button 45,9,55,11 ~F~ind 210", "button 56,9,66,11 ~C~ancel 11"}},
        {"Song Found",
         [] { return std::make_unique<SongFoundDialog>(); },
         13,
         35,
         {"song field 12,2,64,3 max 50", "label 4,2,9,3 Name", "song field 12,4,64,5 max 50",
          "label 2,4,9,5 Artist", "song field 12,6,64,7 max 50", "label 3,6,9,7 Album",
          "button 2,10,12,12 ~R~emove 211", "button 13,10,23,12 ~E~dit 212",
          "button 24,10,34,12 ~D~etail 213", "button 35,10,45,12 ~P~rev 214",
          "button 46,10,56,12 ~N~ext 215", "button 57,10,67,12 ~C~ancel 11"}},
    };
}

using SongWindowLayoutTest = SongWindowTest;

TEST_F(SongWindowLayoutTest, WindowsHaveTheirControlsAtTheirPlaces) {
    for (const WindowCase& c : Cases()) {
        // Insert takes the unique_ptr and gives back a plain pointer, which is used only until
        // CloseNow below.
        auto* window = h->Desktop().Insert(c.make());
        EXPECT_EQ(window->title, c.title);
        EXPECT_EQ(window->Size(), (ui::Point{69, c.height})) << c.title;
        EXPECT_EQ(window->helpContext, c.helpContext) << c.title;
        EXPECT_EQ(window->flags, ui::windowMove) << c.title << ": moved, never resized or closed";
        // Centred on the desktop.
        const ui::Point desk = h->Desktop().Size();
        // Integer division drops the odd cell: on a desktop 80 wide the left edge is (80 - 69) / 2
        // = 5.
        EXPECT_EQ(window->Origin(), (ui::Point{(desk.x - 69) / 2, (desk.y - c.height) / 2}))
            << c.title;
        // Comparing the whole list catches a missing, added or reordered control as well as a
        // moved one. The list leaves out the frame, which is created first; that is why the first
        // field is number 1 in CreationOrder() below.
        EXPECT_EQ(ControlsDescribe(*window), c.controls) << c.title;
        // The first field has the focus.
        EXPECT_EQ(window->Current(), window->CreationOrder()[1]) << c.title;
        window->CloseNow();
        Pump();
    }
}

TEST_F(SongWindowLayoutTest, TabWalksTheFieldsAndButtonsInCreationOrder) {
    for (const WindowCase& c : Cases()) {
        auto* window = h->Desktop().Insert(c.make());
        std::vector<const ui::View*> selectable;
        // The expected Tab chain, taken from the window itself: creation order without the views
        // that cannot be selected.
        for (const ui::View* v : window->CreationOrder())
            if (v->Selectable()) selectable.push_back(v);
        size_t fields = 0, buttons = 0;
        for (const ui::View* v : selectable) {
            fields += dynamic_cast<const ui::InputLine*>(v) != nullptr;
            buttons += dynamic_cast<const ui::Button*>(v) != nullptr;
        }
        EXPECT_EQ(fields, 3u) << c.title;
        // The sum leaves no room for another kind, so the history buttons must stay out of the Tab
        // chain.
        EXPECT_EQ(fields + buttons, selectable.size()) << c.title << ": only lines and buttons";
        // Runs up to and including the size, so that the last Tab has to wrap. Song Entry has 3
        // fields and 2 buttons: Tabs 1 to 4 reach entries 1 to 4, and the fifth gives 5 % 5 = 0,
        // the first field again.
        for (size_t i = 1; i <= selectable.size(); ++i) {
            Key(keys::tab);
            Pump();
            EXPECT_EQ(window->Current(), selectable[i % selectable.size()]) << c.title << " " << i;
        }
        // The loop left the focus on the first field, so one step back has to wrap to the last
        // button.
        Key(keys::shiftTab);
        Pump();
        EXPECT_EQ(window->Current(), selectable.back()) << c.title;
        window->CloseNow();
        Pump();
    }
}

TEST_F(SongWindowLayoutTest, ScreenShowsTitleLabelsAndButtonTexts) {
    auto* window = SongEntryOpen(h->Desktop());
    Pump();
    // The window's corner on the screen; added to it, the offsets below are the same window cells
    // as in Cases().
    const ui::Point o = window->ToGlobal({0, 0});
    EXPECT_NE(h->Row(o.y).find("Song Entry"), std::string::npos) << h->Screen();
    // A label keeps a blank column before its text.
    EXPECT_EQ(h->Row(o.y + 2, o.x + 4, 5), " Name");
    // The label spans columns 2 to 9, seven cells: the blank and the six letters.
    EXPECT_EQ(h->Row(o.y + 4, o.x + 2, 7), " Artist");
    EXPECT_EQ(h->Row(o.y + 6, o.x + 3, 6), " Album");
    // Searched for, not compared, since the button's face has other cells around the text. The
    // tildes of "~S~ave" are not drawn, so the word is found in one piece.
    EXPECT_NE(h->Row(o.y + 9, o.x + 45, 10).find("Save"), std::string::npos) << h->Screen();
    EXPECT_NE(h->Row(o.y + 9, o.x + 56, 9).find("Close"), std::string::npos) << h->Screen();
}

}  // namespace
