// The help window in a real terminal: F1 shows the topic of the context in
// force from a help file compiled by the build's help compiler; Tab, Enter
// and a click follow keywords; Shift+F1 shows the contents and Backspace
// returns; Esc closes it; a missing file is reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/support/program_test.h"

namespace {

namespace fs = std::filesystem;

using e2e::BinPath;

constexpr int shownMs = e2e::kWaitMs;

class HelpEndToEnd : public e2e::ProgramTest {
  protected:
    HelpEndToEnd() : ProgramTest("help") {}
    void Compile() {
        std::ofstream(dir / "songs.txt")
            << ".topic 23 Song Entry\n"
               "Type the name of a song and press Save. To look one up, see {Find Song:24};\n"
               "for whole albums, {Album Entry:26}.\n"
               "\n"
               " F2   Song Entry\n"
               ".topic 24 Find Song\nBack to {Song Entry:23}.\n"
               ".topic 26 Album Entry\nAlbums and their tracks.\n"
               ".topic 0 Contents\nEverything about the catalogue.\n";
        const std::string cmd = BinPath("help_compiler") + " -o '" +
                                (dir / "CDZHELP.HLP").string() + "' '" +
                                (dir / "songs.txt").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void Start() {
        // A terminal type that tells Shift+F1 from F1.
        e2e::TmuxSession::Options options;
        options.terminalType = "tmux-256color";
        ASSERT_NO_FATAL_FAILURE(Launch(options, {BinPath("cadenzo-help-preview"), "-c", "23"}));
        ASSERT_TRUE(session->WaitFor("F10 Exit", shownMs)) << session->ScreenText();
    }
};

TEST_F(HelpEndToEnd, F1ShowsTheTopicAndKeywordsLeadOn) {
    Compile();
    Start();
    auto& s = *session;
    s.Keys({"F1"});
    ASSERT_TRUE(s.WaitFor("Song Entry", shownMs)) << s.ScreenText();
    ASSERT_TRUE(s.WaitFor("Type the name of a song", shownMs)) << s.ScreenText();
    EXPECT_TRUE(s.WaitFor(" Help ", shownMs));
    EXPECT_TRUE(s.WaitFor(" F2   Song Entry", shownMs));  // a verbatim line
    s.Keys({"Tab", "Enter"});                             // the second keyword: Album Entry
    ASSERT_TRUE(s.WaitFor("Albums and their tracks.", shownMs)) << s.ScreenText();
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitGone("Albums and their tracks.", shownMs)) << s.ScreenText();

    s.Keys({"F1"});
    ASSERT_TRUE(s.WaitFor("Type the name of a song", shownMs)) << s.ScreenText();
    s.Keys({"Enter"});  // the first keyword: Find Song
    ASSERT_TRUE(s.WaitFor("Back to Song Entry.", shownMs)) << s.ScreenText();
    // A click on the keyword leads back.
    const std::vector<std::string> rows = s.Screen();
    int x = -1, y = -1;
    for (size_t r = 0; r < rows.size() && y < 0; ++r) {
        const size_t at = rows[r].find("Back to Song Entry.");
        if (at != std::string::npos) {
            // Columns: count the UTF-8 characters before the text.
            int col = 0;
            for (size_t i = 0; i < at; ++i)
                if ((static_cast<unsigned char>(rows[r][i]) & 0xC0) != 0x80) ++col;
            x = col + 10;
            y = static_cast<int>(r);
        }
    }
    ASSERT_GE(y, 0);
    // The keyword is followed on the press. The release is sent once the
    // press has been answered: a press and release that reach the program
    // together come out of ncurses as one merged click report.
    s.MousePress(x, y);
    ASSERT_TRUE(s.WaitFor("Type the name of a song", shownMs)) << s.ScreenText();
    s.MouseRelease(x, y);
    // Shift+F1 shows the contents; Backspace comes back.
    s.Keys({"S-F1"});
    ASSERT_TRUE(s.WaitFor("Everything about the catalogue.", shownMs)) << s.ScreenText();
    s.Keys({"BSpace"});
    ASSERT_TRUE(s.WaitFor("Type the name of a song", shownMs)) << s.ScreenText();
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitGone("Type the name of a song", shownMs));
    s.Keys({"F10"});
    ASSERT_TRUE(s.WaitEnded(shownMs));
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST_F(HelpEndToEnd, AMissingHelpFileIsReported) {
    Start();
    auto& s = *session;
    s.Keys({"F1"});
    ASSERT_TRUE(s.WaitFor("Error Opening Help File", shownMs)) << s.ScreenText();
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitGone("Error Opening Help File", shownMs)) << s.ScreenText();
}

}  // namespace
