// The menu bar, its boxes and the status line: opening, choosing, disabled
// commands, bound keys, help contexts and the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/support/ui_harness.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"
#include "ui/window.h"

using namespace ui;

namespace {

constexpr uint16_t cmAbout = 200, cmFileInfo = 201, cmSongEntry = 202, cmFindSong = 203,
                   cmAlbumEntry = 204, cmSongList = 205;

// The application of a small catalogue: the menus and status line of the
// program's layout, and a log of the commands that reach it.
struct MenuApp : Application {
    using Application::Application;
    std::unique_ptr<MenuBar> MenuBarCreate(const Rect& r) override {
        return std::make_unique<MenuBar>(
            Rect(0, 1, r.b.x, 2),
            std::vector<MenuItem>{
                MenuItem::Submenu(
                    "~P~rogram",
                    {MenuItem::Entry("~A~bout Cadenzo", cmAbout, 0, 4), MenuItem::Separator(),
                     MenuItem::Entry("~F~ile Information", cmFileInfo, 0, 5),
                     MenuItem::Entry("E~x~it Program  F10", cmQuit, keys::F(10), 6)}),
                MenuItem::Submenu(
                    "~E~dit",
                    {MenuItem::Entry("~S~ong Entry      F2", cmSongEntry, keys::F(2), 7),
                     MenuItem::Entry("~F~ind Song       F3", cmFindSong, keys::F(3), 8),
                     MenuItem::Separator(),
                     MenuItem::Entry("~A~lbum Entry     F4", cmAlbumEntry, keys::F(4), 9)}),
                MenuItem::Submenu("~R~eports",
                                  {MenuItem::Entry("~1~. Song List", cmSongList, 0, 11)}),
            });
    }
    std::unique_ptr<StatusLine> StatusLineCreate(const Rect& r) override {
        return std::make_unique<StatusLine>(
            Rect(0, r.b.y - 1, r.b.x, r.b.y),
            std::vector<StatusDef>{{0,
                                    99,
                                    {{"~F1~ Help", keys::F(1), cmHelp},
                                     {"~F2~ Song Entry", keys::F(2), cmSongEntry},
                                     {"~F10~ Exit", keys::F(10), cmQuit}}},
                                   {100, 0xFFFF, {{"~F3~ Find Song", keys::F(3), cmFindSong}}}});
    }
    void HandleEvent(Event& ev) override {
        if (ev.kind == EventKind::command && ev.message.command >= 200) {
            seen.push_back(ev.message.command);
            ev.Consume(this);
            return;
        }
        Application::HandleEvent(ev);
    }
    std::vector<uint16_t> seen;
};

struct Menus : ::testing::Test {
    uitest::UiHarness h{uitest::UiHarness::NoApp{}};
    MenuApp* app = nullptr;
    void SetUp() override {
        auto a = std::make_unique<MenuApp>(h.terminal);
        app = a.get();
        h.app = std::move(a);
        h.app->ViewsCreate();
        h.app->DesktopGet()->BoundsChange(Rect(0, 2, 80, 25));
    }
};

TEST_F(Menus, BarAndOpenBoxLayout) {
    h.Draw();
    EXPECT_EQ(h.Row(1, 0, 30), "  Program  Edit  Reports      ");
    EXPECT_EQ(h.Attr(2, 1), 0x74);  // shortcut letter, red on gray
    EXPECT_EQ(h.Attr(3, 1), 0x70);
    h.Key(keys::Alt('E'));
    h.Step([&] {
        // The box drops under "Edit": one space each side of the longest text.
        const std::string line(20, '\xC4');
        EXPECT_EQ(h.Row(2, 10, 22), "\xDA" + line + "\xBF");
        EXPECT_EQ(h.Row(3, 10, 22), "\xB3 Song Entry      F2 \xB3");
        EXPECT_EQ(h.Row(5, 10, 22), "\xC3" + line + "\xB4");
        EXPECT_EQ(h.Attr(32, 3), 0x08);  // its shadow
        EXPECT_EQ(h.Attr(11, 3), 0x20);  // first entry highlighted
        EXPECT_EQ(h.Attr(12, 3), 0x24);  // its shortcut
        EXPECT_EQ(h.Attr(10, 1), 0x20);  // the bar entry too
        EXPECT_EQ(h.app->HelpContextGet(), 7);
    });
    h.Key(keys::down);
    h.Step([&] { EXPECT_EQ(h.app->HelpContextGet(), 8); });
    h.Key(keys::down);  // skips the separator
    h.Step([&] { EXPECT_EQ(h.app->HelpContextGet(), 9); });
    h.Key(keys::enter).Pump();
    EXPECT_EQ(app->seen, (std::vector<uint16_t>{cmAlbumEntry}));
    EXPECT_FALSE(h.app->MenuBarGet()->Open());
    EXPECT_EQ(h.Row(3, 10, 24).find("Song"), std::string::npos);  // the box is gone
}

TEST_F(Menus, KeyboardPathsChooseCommands) {
    struct Case {
        std::vector<uint16_t> keys;
        std::vector<uint16_t> seen;
    } cases[] = {
        {{keys::F(9), keys::enter}, {cmAbout}},          // F9 opens the first menu
        {{keys::F(9), keys::right, 'f'}, {cmFindSong}},  // letter inside a box
        {{keys::Alt('P'), keys::up, keys::up, keys::enter},
         {cmFileInfo}},                                                 // wraps, skips separator
        {{keys::Alt('R'), keys::esc}, {}},                              // Esc closes the menu
        {{keys::Alt('P'), keys::Alt('R'), keys::enter}, {cmSongList}},  // Alt switches menus
        {{keys::F(2), keys::F(3), keys::F(4)}, {cmSongEntry, cmFindSong, cmAlbumEntry}},  // closed
        {{keys::F(10)}, {}},  // F10 is a key, not the menu
    };
    for (const Case& c : cases) {
        app->seen.clear();
        for (uint16_t k : c.keys) {
            const uint8_t ch = k < 256 ? static_cast<uint8_t>(k) : 0;
            h.terminal.KeyPush(k, ch);
        }
        h.Pump();
        EXPECT_EQ(app->seen, c.seen) << "keys starting " << c.keys[0];
        EXPECT_FALSE(h.app->MenuBarGet()->Open());
    }
}

TEST_F(Menus, DisabledCommandShowsDisabledAndIsRefused) {
    h.app->CommandDisable(cmFindSong);
    h.Key(keys::Alt('E'));
    h.Step([&] { EXPECT_EQ(h.Attr(12, 4), 0x78); });  // "Find Song" in the disabled colour
    h.Keys({keys::down, keys::enter});                // highlighted but refused: the menu stays
    h.Step([&] {
        EXPECT_TRUE(h.app->MenuBarGet()->Open());
        EXPECT_EQ(h.Attr(12, 4), 0x28);  // selected disabled
    });
    h.Key(keys::esc);
    h.Key(keys::F(3));                            // the bound key is refused too
    h.app->EventPut(Event::Command(cmFindSong));  // and so is the command itself
    h.Pump();
    EXPECT_TRUE(app->seen.empty());
    h.app->CommandEnable(cmFindSong);
    h.Key(keys::F(3)).Pump();
    EXPECT_EQ(app->seen, (std::vector<uint16_t>{cmFindSong}));
}

TEST_F(Menus, MouseOpensAndChoosesAndRightButtonDoesNothing) {
    h.terminal.ClickPush(11, 1, mouseRight);
    h.Pump();
    EXPECT_FALSE(h.app->MenuBarGet()->Open());
    // Press on "Edit", drag down to "Find Song", release.
    h.terminal.MousePush(platform::MouseAction::press, 11, 1, mouseLeft, mouseLeft);
    h.terminal.MousePush(platform::MouseAction::move, 12, 3, mouseLeft, 0);
    h.terminal.MousePush(platform::MouseAction::move, 12, 4, mouseLeft, 0);
    h.terminal.MousePush(platform::MouseAction::release, 12, 4, 0, mouseLeft);
    h.Pump();
    EXPECT_EQ(app->seen, (std::vector<uint16_t>{cmFindSong}));
    // Click to open, click an entry.
    app->seen.clear();
    h.Click(3, 1).Click(4, 3).Pump();
    EXPECT_EQ(app->seen, (std::vector<uint16_t>{cmAbout}));
    // Click to open, click outside: closed, nothing chosen.
    app->seen.clear();
    h.Click(3, 1).Click(60, 15).Pump();
    EXPECT_TRUE(app->seen.empty());
    EXPECT_FALSE(h.app->MenuBarGet()->Open());
}

// A window whose button-like view takes Alt+E, as the song browser's ~E~dit.
struct EditWindow : Window {
    EditWindow() : Window(Rect(0, 0, 30, 8), "Browser") {}
    void HandleEvent(Event& ev) override {
        Window::HandleEvent(ev);
        if (ev.IsKey(keys::Alt('E'))) {
            ++edits;
            ev.Consume(this);
        }
    }
    int edits = 0;
};

TEST_F(Menus, AltLetterGoesToTheFocusedWindowFirst) {
    auto* w = h.Desktop().Insert(std::make_unique<EditWindow>());
    h.Key(keys::Alt('E')).Pump();
    EXPECT_EQ(w->edits, 1);
    h.Keys({keys::Alt('R'), keys::enter}).Pump();  // the window leaves R to the menu
    EXPECT_EQ(app->seen, (std::vector<uint16_t>{cmSongList}));
}

TEST_F(Menus, StatusLineItemsKeysClicksAndRanges) {
    h.Draw();
    EXPECT_EQ(h.Row(24, 0, 33), " F1 Help  F2 Song Entry  F10 Exit");
    EXPECT_EQ(h.Attr(1, 24), 0x74);
    EXPECT_EQ(h.Attr(4, 24), 0x70);
    h.Key(keys::F(2)).Pump();
    EXPECT_EQ(app->seen, (std::vector<uint16_t>{cmSongEntry}));
    h.Click(12, 24).Pump();  // inside " F2 Song Entry "
    EXPECT_EQ(app->seen, (std::vector<uint16_t>{cmSongEntry, cmSongEntry}));
    // Press on one item, release on another: nothing.
    h.terminal.MousePush(platform::MouseAction::press, 12, 24, mouseLeft, mouseLeft);
    h.terminal.MousePush(platform::MouseAction::release, 2, 24, 0, mouseLeft);
    h.Pump();
    EXPECT_EQ(app->seen.size(), 2u);
    // Another help context range shows other items.
    h.app->helpContext = 150;
    h.Draw();
    EXPECT_EQ(h.Row(24, 0, 14), " F3 Find Song ");
    h.Key(keys::F(2)).Pump();  // not bound in this range; the menu's F2 still works
    EXPECT_EQ(app->seen.size(), 3u);
    // A disabled item is drawn disabled and its key does nothing.
    h.app->helpContext = 0;
    h.app->CommandDisable(cmSongEntry);
    h.Draw();
    EXPECT_EQ(h.Attr(12, 24), 0x78);
    EXPECT_EQ(h.app->StatusLineGet()->CommandForKey(keys::F(2)), 0);
}

}  // namespace
