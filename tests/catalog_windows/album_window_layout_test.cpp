// The album windows as built: size, title, help context, frame, and every
// control in creation order (which is also the Tab order and the order of
// the window's values); the Fast Add and Tracks windows at their places.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalog/windows/album_entry_dialog.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/fast_add_dialog.h"
#include "catalog/windows/find_album_dialog.h"
#include "catalog/windows/tracks_window.h"
#include "tests/catalog_windows/support/album_window_fixture.h"
#include "tests/catalog_windows/support/window_controls.h"
#include "ui/button.h"
#include "ui/input_line.h"
#include "ui/scroll_bar.h"

namespace {

// The fields both album windows share.
const std::vector<std::string> albumFields = {
    "label 2,2,13,3 Album Name",    "album field 14,2,66,3 max 50",
    "history 66,2,69,3 200 line 0", "label 6,4,13,5 Artist",
    "album field 14,4,66,5 max 50", "history 66,4,69,5 201 line 1",
    "label 2,7,8,8 Label",          "plain 9,7,36,8 max 25",
    "history 36,7,39,8 202 line 2", "label 11,9,25,10 Release date",
    "date 26,9,36,10 max 8",        "label 39,7,48,8 Category",
    "plain 49,7,66,8 max 15",       "history 66,7,69,8 203 line 4",
    "label 42,9,48,10 Media",       "check boxes 49,9,66,15 CD LP Cassette 45 EP DAT",
    "label 2,11,12,12 Comments",    "plain 3,12,45,13 max 40",
    "plain 3,13,45,14 max 40",      "plain 3,14,45,15 max 40",
};

// The first list comes in by value, so the appending works on a copy. albumFields stays as it is
// and can open the list of more than one window.
std::vector<std::string> With(std::vector<std::string> controls,
                              const std::vector<std::string>& more) {
    controls.insert(controls.end(), more.begin(), more.end());
    return controls;
}

// One expected window. It holds a factory instead of a window because both tests that use the
// table insert a new window in each round and close it at the end of that round.
struct WindowCase {
    const char* title;
    std::function<std::unique_ptr<CatalogDialog>()> make;
    ui::Point size;
    uint16_t helpContext;
    std::vector<std::string> controls;
};

// Each control string gives the kind, then left, top, right and bottom, with right and bottom just
// past the control: "button 33,16,44,18" is 11 wide and 2 high. The two album windows begin with
// the 20 strings of albumFields and add their own buttons, which makes 23 and 27 controls. A
// changed shared field therefore has to be changed in one place only, while Find Album lists its 8
// controls itself.
std::vector<WindowCase> Cases() {
    return {
        {"Album Entry",
         [] { return std::make_unique<AlbumEntryDialog>(); },
         {71, 19},
         26,
         With(albumFields, {"button 33,16,44,18 ~F~astAdd 220", "button 45,16,55,18 ~S~ave 218",
                            "button 56,16,65,18 ~C~lose 11"})},
        {"Album Information",
         [] { return std::make_unique<AlbumInfoDialog>(); },
         {72, 19},
         27,
         With(albumFields, {"button 1,16,11,18 ~E~dit 222", "button 11,16,21,18 ~T~racks 219",
                            "button 21,16,32,18 ~F~astAdd 220", "button 32,16,42,18 ~D~elete 221",
                            "button 42,16,52,18 ~P~rev 8", "button 52,16,62,18 ~N~ext 7",
                            "button 62,16,71,18 ~C~lose 11"})},
        {"Find Album",
         [] { return std::make_unique<FindAlbumDialog>(); },
         {69, 10},
         25,
         {"article 12,2,64,3 max 50", "history 64,2,67,3 112 line 0", "label 3,2,9,3 Album",
          "article 12,4,64,5 max 50", "history 64,4,67,5 111 line 1", "label 2,4,9,5 Artist",
          "button 45,7,55,9 ~F~ind 225", "button 56,7,66,9 ~C~ancel 11"}},
    };
}

using AlbumWindowLayoutTest = AlbumWindowTest;

TEST_F(AlbumWindowLayoutTest, WindowsHaveTheirControlsAtTheirPlaces) {
    for (const WindowCase& c : Cases()) {
        // The desktop takes over the new window, and the round works with the pointer that Insert
        // hands back. Nothing may use that pointer after CloseNow.
        auto* window = h->Desktop().Insert(c.make());
        EXPECT_EQ(window->title, c.title);
        EXPECT_EQ(window->Size(), c.size) << c.title;
        EXPECT_EQ(window->helpContext, c.helpContext) << c.title;
        EXPECT_EQ(window->flags, ui::windowMove) << c.title << ": moved, never resized or closed";
        const ui::Point desk = h->Desktop().Size();
        // The halves are whole-number divisions, so an odd remainder goes to the right or bottom
        // side. On a desktop 80 columns wide, a window of 71 would start at (80 - 71) / 2 = 4.
        EXPECT_EQ(window->Origin(), (ui::Point{(desk.x - c.size.x) / 2, (desk.y - c.size.y) / 2}))
            << c.title;
        EXPECT_EQ(ControlsDescribe(*window), c.controls) << c.title;
        // The first field has the focus.
        const ui::View* first = nullptr;
        // The loop runs to the end, but the test on first keeps the earliest match. The cast also
        // accepts classes derived from InputLine. In the album windows a label is created before
        // the first field, so the first control would be the wrong one to expect.
        for (const ui::View* v : window->CreationOrder())
            if (!first && dynamic_cast<const ui::InputLine*>(v)) first = v;
        EXPECT_EQ(window->Current(), first) << c.title;
        // Each window is gone before the next one is inserted, so the rounds don't influence each
        // other's focus.
        window->CloseNow();
        Pump();
    }
    // The values of both album windows are the album record without its
    // status word.
    AlbumEntryDialog entry;
    EXPECT_EQ(entry.DataSize(), 278u);
}

// The expected order is read from the window itself: its selectable views in creation order. A new
// control needs no change here as long as Tab follows that order.
TEST_F(AlbumWindowLayoutTest, TabWalksFieldsBoxesAndButtonsInCreationOrder) {
    for (const WindowCase& c : Cases()) {
        auto* window = h->Desktop().Insert(c.make());
        Pump();  // the window commands (Prev and Next) are enabled once a window is open
        // Gathered after the Pump above, so that Selectable is asked when the window commands are
        // already settled.
        std::vector<const ui::View*> selectable;
        for (const ui::View* v : window->CreationOrder())
            if (v->Selectable()) selectable.push_back(v);
        // Four fits the smallest window, Find Album, with its two fields and two buttons. The
        // assertion also stops the test on an empty list, for which back() further down would be
        // undefined.
        ASSERT_GE(selectable.size(), 4u) << c.title;
        // The focus starts on entry 0, so the first Tab has to reach entry 1. The remainder brings
        // the last Tab back to the start: with four entries the expected indexes are 1, 2, 3, 0.
        for (size_t i = 1; i <= selectable.size(); ++i) {
            Key(keys::tab);
            Pump();
            EXPECT_EQ(window->Current(), selectable[i % selectable.size()]) << c.title << " " << i;
        }
        // After the full round the focus is on the first entry again, so one step backwards has to
        // wrap to the last one.
        Key(keys::shiftTab);
        Pump();
        EXPECT_EQ(window->Current(), selectable.back()) << c.title;
        window->CloseNow();
        Pump();
    }
}

// FastAddRun returns only when its modal window has ended, so the checks and the closing key are
// put in line before the call and take effect while it runs.
TEST_F(AlbumWindowLayoutTest, FastAddIsACentredModalWindowWithACloseIcon) {
    AlbumRecord album = MakeAlbum("Wall, The", "Pink Floyd");
    // Declared outside the step so that the test can tell afterwards whether the step ran and
    // found the window. After the run only its value is compared, since the window itself is gone
    // by then.
    FastAddDialog* seen = nullptr;
    // The lambda refers to local variables of the test, which have to live until FastAddRun
    // returns. A failed ASSERT in it leaves only the lambda, not the test.
    h->Step([&] {
        seen = dynamic_cast<FastAddDialog*>(h->app->ModalTop());
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->title, "Fast Add");
        EXPECT_EQ(seen->Size(), (ui::Point{69, 11}));
        EXPECT_EQ(seen->helpContext, 36);
        EXPECT_EQ(seen->flags, ui::windowMove | ui::windowClose);
        const ui::Point desk = h->Desktop().Size();
        EXPECT_EQ(seen->Origin(), (ui::Point{(desk.x - 69) / 2, (desk.y - 11) / 2}));
        EXPECT_EQ(ControlsDescribe(*seen), (std::vector<std::string>{
                                               "text 2,2,64,3  Album: Wall, The",
                                               "text 2,4,64,5  Group: Pink Floyd",
                                               "label 2,6,9,7  Song: ",
                                               "plain 10,6,62,7 max 50",
                                               "button 56,8,65,10 ~C~lose 11",
                                           }));
        EXPECT_EQ(seen->Current(), seen->SongLine());
        // The arguments stand in a different order in the two helpers: MakeAlbum takes the album
        // and then the artist, MakeSong the name, the artist and the album. The song starts with
        // an empty name and the other two fields filled from the album.
        EXPECT_EQ(seen->keptRecord, MakeSong("", "Pink Floyd", "Wall, The"));
        const ui::Point o = seen->ToGlobal({0, 0});
        // The text control starts at column 2 and its text begins with a blank, so the first
        // letter is at column 3 of the window.
        EXPECT_EQ(h->Row(o.y + 2, o.x + 3, 16), "Album: Wall, The");
        EXPECT_EQ(h->Row(o.y + 4, o.x + 3, 17), "Group: Pink Floyd");
    });
    // This has to follow the step, so that the window is still open during the checks and is then
    // closed by the key.
    Key(keys::esc);
    FastAddRun(h->Desktop(), album);
    EXPECT_NE(seen, nullptr);
    EXPECT_TRUE(h->Desktop().Windows().empty()) << "gone when it ends";
}

TEST_F(AlbumWindowLayoutTest, TracksWindowStandsAtItsPlaceWithItsViewerInset) {
    // A song with the same artist and album as the album opened below, so that the list has a row
    // to show.
    Add("Comfortably Numb", "Pink Floyd", "Wall, The");
    TracksWindow* tracks = TracksOpen(h->Desktop(), MakeAlbum("Wall, The", "Pink Floyd"));
    ASSERT_NE(tracks, nullptr);
    Pump();
    EXPECT_EQ(tracks->title, "Tracks");
    EXPECT_EQ(tracks->number, 0);
    EXPECT_EQ(tracks->Bounds(), ui::Rect(40, 1, 70, 21));
    EXPECT_EQ(tracks->flags, ui::windowAllFlags);
    EXPECT_EQ(h->Desktop().Windows().front(), tracks) << "the active window";
    EXPECT_EQ(h->Desktop().HelpContextGet(), hcTracks) << "F1 shows the topic on the list";
    // Vertical bar first, then the horizontal one, both taking the keys.
    std::vector<ui::ScrollBar*> bars;
    // Collected in creation order, which gives the indexes below their meaning: bars[0] is the bar
    // created first.
    for (ui::View* v : tracks->CreationOrder())
        if (auto* b = dynamic_cast<ui::ScrollBar*>(v)) bars.push_back(b);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_TRUE(bars[0]->Vertical());
    EXPECT_FALSE(bars[1]->Vertical());
    EXPECT_TRUE(bars[0]->KeysHandled() && bars[1]->KeysHandled());
    TrackListViewer* viewer = tracks->Viewer();
    // The window is 30 by 20, so this leaves two columns free at the left and right and one row at
    // the top and bottom.
    EXPECT_EQ(viewer->Bounds(), ui::Rect(2, 1, 28, 19)) << "26 by 18";
    EXPECT_EQ(viewer->VerticalBar(), bars[0]);
    EXPECT_EQ(viewer->HorizontalBar(), bars[1]);
    // It follows the window's right and bottom edges.
    tracks->BoundsChange(ui::Rect(40, 1, 75, 22));
    // The window has grown to 35 by 21. The left and top edges of the viewer stay, and the right
    // and bottom ones move by the same 5 columns and 1 row, so the margins remain two columns and
    // one row.
    EXPECT_EQ(viewer->Bounds(), ui::Rect(2, 1, 33, 20));
    // Taken after the change of size, so the rows are read where the viewer stands now. The album
    // is on its first row and the song two rows below.
    const ui::Point o = viewer->ToGlobal({0, 0});
    EXPECT_EQ(h->Row(o.y, o.x, 9), "Wall, The");
    EXPECT_EQ(h->Row(o.y + 2, o.x, 16), "Comfortably Numb");
}

}  // namespace
