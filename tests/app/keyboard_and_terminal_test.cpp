// The program at the keyboard and in a terminal it cannot use as it is: a
// focused button of a start-up dialog takes Enter, and below 80 by 24 the
// keys typed are discarded while F10 still ends the program, its tables
// closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"

using apptest::AppFixture;

namespace {

class KeyboardTerminalTest : public AppFixture {};

// Tab to OK in the "Warning" dialog, then Enter: OK, not the default Cancel.
TEST_F(KeyboardTerminalTest, EnterOnTheFocusedOkOfTheWarningCreatesTheTables) {
    ConfigWrite();
    Step([&] { EXPECT_TRUE(Shows("Databases not found!")) << Screen(); });
    Key(keys::tab);
    Key(keys::enter);
    Step([&] { EXPECT_TRUE(Shows("F10 Exit")) << Screen(); });
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(app->Started());
    for (const char* name : {"SONG.DAT", "SONG.IX", "ALBUM.DAT", "ALBUM.IX"})
        EXPECT_TRUE(FileExists(name)) << name;
}

// At 20 by 5 the notice names F10; F2 and a letter typed there open nothing
// and are refused with a tone each; F10 ends the program as at full size.
TEST_F(KeyboardTerminalTest, F10EndsTheProgramFromATerminalTooSmall) {
    ConfigWrite();
    TablesCreate();
    terminal.ResizePush(20, 5);
    Step([&] {
        EXPECT_TRUE(Shows("80x24 needed.")) << Screen();
        EXPECT_TRUE(Shows("F10 ends the")) << Screen();
        terminal.TonesClear();
    });
    Key(keys::F(2));
    Key('x');
    Step([&] {
        EXPECT_FALSE(app->songEntryWindow);
        EXPECT_EQ(terminal.Tones().size(), 2u);
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(app->Started());
    EXPECT_FALSE(app->songEntryWindow);
    AppDestroy();
    // The tables were closed: no lock is left on them.
    for (const char* name : {"SONG.DAT", "ALBUM.DAT"}) {
        const int fd = open((dir / name).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << name;
        EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << name;
        close(fd);
    }
}

// With the settings notice waiting (first start) under the too-small notice,
// F10 closes the notice, and the program still starts and then ends.
TEST_F(KeyboardTerminalTest, F10ClosesTheStartUpNoticeFirst) {
    TablesCreate();
    terminal.ResizePush(20, 5);
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(FileExists("CADENZO.CFG"));
    EXPECT_TRUE(app->Started());
}

}  // namespace
