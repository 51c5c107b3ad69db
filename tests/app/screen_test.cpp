// The screen of a started program: version line, menu bar, desktop and
// status line, at the standard size and on a wider terminal.
#include <gtest/gtest.h>

#include "app/app_commands.h"
#include "app/command_table.h"
#include "app/version_line.h"
#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"
#include "ui/window.h"

using apptest::AppFixture;

class ScreenTest : public AppFixture {};

TEST_F(ScreenTest, RowsShowVersionMenuBarDesktopAndStatusLine) {
    ConfigWrite();
    TablesCreate();
    // The step runs only when the run reaches it in the script. This flag, tested after AppRun,
    // makes a run that ended before the step fail instead of passing with nothing checked.
    bool checked = false;
    Step([&] {
        checked = true;
        // The text has 19 characters, so centred on 80 columns it starts at (80 - 19) / 2 = 30,
        // and the 30 columns before it must be blank.
        EXPECT_EQ(Row(0).substr(30, 19), "Cadenzo version 2.0");
        EXPECT_EQ(Row(0).substr(0, 30), std::string(30, ' '));
        EXPECT_EQ(terminal.AttrAt(30, 0), 0x1E) << "palette entry 13 of the colour palette";
        int col = -1, row = -1;
        // A failed ASSERT leaves only this lambda; the run goes on to the F10 queued below and
        // still ends.
        ASSERT_TRUE(terminal.TextFind("Program", &col, &row));
        EXPECT_EQ(row, 1);
        for (const char* menu : {"Edit", "Reports", "Options"}) {
            ASSERT_TRUE(terminal.TextFind(menu, &col, &row)) << menu;
            EXPECT_EQ(row, 1) << menu;
        }
        const std::string status = Row(24);
        size_t at = 0;
        for (const char* item : {"F1 Help", "F2 Song Entry", "F3 Find Song", "F4 Album Entry",
                                 "F5 Find Album", "F10 Exit"}) {
            // Each search starts where the previous item was found, so the items must also stand
            // in this order from left to right.
            size_t found = status.find(item, at);
            ASSERT_NE(found, std::string::npos) << item << " in '" << status << "'";
            at = found;
        }
        // Right and bottom are exclusive: the desktop covers rows 2 to 24 and shares the last of
        // them with the status line.
        EXPECT_EQ(app->DesktopGet()->Bounds(), ui::Rect(0, 2, 80, 25));
        EXPECT_EQ(app->MenuBarGet()->Bounds(), ui::Rect(0, 1, 80, 2));
        EXPECT_EQ(app->StatusLineGet()->Bounds(), ui::Rect(0, 24, 80, 25));
        EXPECT_EQ(app->VersionLineGet()->Bounds(), ui::Rect(0, 0, 80, 1));
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(app->Started());
}

TEST_F(ScreenTest, OnAWiderTerminalTheVersionLineStaysEightyColumnsWide) {
    // The resize comes first in the script, so it is handled before the step looks. The other
    // views follow the 100 by 30 terminal, while the version text keeps column 30 instead of
    // moving to (100 - 19) / 2 = 40.
    terminal.ResizePush(100, 30);
    ConfigWrite();
    TablesCreate();
    Step([&] {
        EXPECT_EQ(Row(0).substr(30, 19), "Cadenzo version 2.0");
        EXPECT_EQ(app->VersionLineGet()->Bounds(), ui::Rect(0, 0, 80, 1));
        EXPECT_EQ(app->MenuBarGet()->Bounds(), ui::Rect(0, 1, 100, 2));
        EXPECT_EQ(app->DesktopGet()->Bounds(), ui::Rect(0, 2, 100, 30));
        EXPECT_EQ(app->StatusLineGet()->Bounds(), ui::Rect(0, 29, 100, 30));
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(ScreenTest, EveryCommandOfTheProgramIsEnabledAtTheStart) {
    ConfigWrite();
    TablesCreate();
    Step([&] {
        for (std::uint16_t c :
             {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 224, 234, 235, 237, 238})
            EXPECT_TRUE(app->CommandIsEnabled(c)) << c;
    });
    Key(keys::F(10));
    AppRun();
}

// F2 and F3 reach the song windows; a second F2 brings the open Song Entry
// window to the front instead of opening another.
TEST_F(ScreenTest, F2AndF3OpenTheSongWindowsOnceEach) {
    ConfigWrite();
    TablesCreate();
    Key(keys::F(2));
    Key(keys::F(3));
    Step([&] {
        ASSERT_EQ(app->DesktopGet()->Windows().size(), 2u);
        EXPECT_EQ(app->DesktopGet()->Windows().front()->title, "Find Song");
        EXPECT_TRUE(app->findSongWindow);
        EXPECT_TRUE(app->songEntryWindow);
    });
    Key(keys::F(2));
    Step([&] {
        ASSERT_EQ(app->DesktopGet()->Windows().size(), 2u);
        EXPECT_EQ(app->DesktopGet()->Windows().front()->title, "Song Entry");
        // Comparing addresses shows that the front window is the one the application holds, not
        // another with the same title.
        EXPECT_EQ(app->DesktopGet()->Windows().front(), app->songEntryWindow.get());
    });
    Key(keys::F(10));
    AppRun();
}

// The framework's next and previous window commands (7 and 8) are not the
// program's: they pass the application by and reach the desktop, which
// brings the other window to the front.
TEST_F(ScreenTest, NextAndPreviousWindowCommandsReachTheDesktop) {
    ConfigWrite();
    TablesCreate();
    EXPECT_EQ(CommandHandlerFind(ui::cmWindowNext), nullptr);
    EXPECT_EQ(CommandHandlerFind(ui::cmWindowPrev), nullptr);
    Key(keys::F(2));
    Key(keys::F(3));
    // With two windows, next and previous both swap them. The first pass sends next and then
    // previous, the second previous and then next, so each pass starts and ends with Find Song in
    // front.
    for (std::uint16_t command : {ui::cmWindowNext, ui::cmWindowPrev}) {
        // The step runs later, inside AppRun, when the loop variable is gone, so the command is
        // captured by value.
        Step([&, command] {
            EXPECT_EQ(app->DesktopGet()->Windows().front()->title, "Find Song");
            app->EventPut(ui::Event::Command(command));
        });
        terminal.ResizePush(80, 25);  // a wait that returns, so the command is handled
        Step([&, command] {
            EXPECT_EQ(app->DesktopGet()->Windows().front()->title, "Song Entry") << command;
            app->EventPut(ui::Event::Command(command == ui::cmWindowNext ? ui::cmWindowPrev
                                                                         : ui::cmWindowNext));
        });
        // The opposite command needs a returning wait too, or the next check would still find Song
        // Entry in front.
        terminal.ResizePush(80, 25);
    }
    Step([&] { EXPECT_EQ(app->DesktopGet()->Windows().front()->title, "Find Song"); });
    Key(keys::F(10));
    AppRun();
}

TEST_F(ScreenTest, TheAboutBoxIsCentredWithItsVersionLineAndOkButton) {
    ConfigWrite();
    TablesCreate();
    MenuChoose(cmAbout);
    Step([&] {
        int col = -1, row = -1;
        ASSERT_TRUE(terminal.TextFind("Cadenzo v2.0", &col, &row)) << Screen();
        // A box of 39 by 14 centred on the 80 by 23 desktop: columns 20 to 58,
        // rows 2 + 4 to 2 + 17; the text is centred in columns 22 to 56.
        EXPECT_EQ(row, 2 + 4 + 3);
        // With its leading space the text starts at 22 + 11 = 33. The search text has no space, so
        // it is found one column later, at 34.
        EXPECT_EQ(col, 22 + (35 - 13) / 2 + 1) << "' Cadenzo v2.0' centred, its space first";
        // Comparing a frame cell with its neighbour outside the box finds the edge without naming
        // the frame's characters.
        EXPECT_NE(Row(6).at(20), Row(6).at(19)) << "the frame's corner at column 20";
        EXPECT_NE(Row(19).at(58), Row(20).at(58)) << "the frame's last row is row 19";
        ASSERT_TRUE(terminal.TextFind("OK", &col, &row));
        EXPECT_EQ(row, 2 + 4 + 10);
    });
    Key(keys::enter);
    Step([&] { EXPECT_FALSE(Shows("Cadenzo v2.0")); });
    Key(keys::F(10));
    AppRun();
}
