// The real program in terminals it cannot use as they are: smaller than 80
// by 24 (the notice, keys discarded, F10 ending the program with the tables
// closed), of a type that cannot address the cursor (refused at start like an
// unknown one), and one of 50 rows that does not follow a size request (the
// 50-row mode at start, and a notice instead of a silent Change Screen Size);
// and a terminal that shrinks while a dialog is open.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/support/program_test.h"

namespace {

namespace fs = std::filesystem;

using e2e::FileText;
using e2e::kWaitMs;

class TerminalSize : public e2e::ProgramTest {
  protected:
    TerminalSize() : ProgramTest("size") {}
    void TearDown() override {
        if (session && session->Started() && !session->Ended()) session->Resize(80, 25);
        ProgramTest::TearDown();
    }

    void TablesCreate() { ASSERT_EQ(Tool("create"), 0); }
    void Start(int columns, int rows, std::vector<std::pair<std::string, std::string>> env = {}) {
        e2e::TmuxSession::Options options;
        options.columns = columns;
        options.rows = rows;
        options.environment = std::move(env);
        options.errorFile = (dir / "stderr.txt").string();
        ASSERT_NO_FATAL_FAILURE(Launch(options));
    }
    // The program has taken the terminal (it switched to the alternate
    // screen), so that keys sent now reach it rather than the line editor.
    bool Running() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (session->PaneFormat("#{alternate_on}") == "1") return true;
            if (session->Ended()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

// At 1 by 1 and 20 by 5, with the settings notice waiting unseen under the
// notice, the keys typed do nothing and F10 ends the program; the tables are
// closed and sound afterwards.
TEST_F(TerminalSize, F10EndsTheProgramFromATinyTerminal) {
    TablesCreate();
    for (auto [columns, rows] : {std::pair{1, 1}, std::pair{20, 5}}) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        fs::remove(dir / "CADENZO.CFG");
        ASSERT_NO_FATAL_FAILURE(Start(columns, rows));
        ASSERT_TRUE(Running()) << session->EndReport();
        if (rows == 5) {
            ASSERT_TRUE(session->WaitFor("80x24 needed.", kWaitMs)) << session->ScreenText();
            EXPECT_TRUE(session->WaitFor("F10 ends the", kWaitMs)) << session->ScreenText();
        }
        session->Keys({"F2", "x", "Enter", "F10"});
        ASSERT_NO_FATAL_FAILURE(EndsWithStatus(0));
        session.reset();
        std::string report;
        EXPECT_EQ(Tool("check 2>&1", &report), 0) << report;
    }
}

// Keys typed at the notice are discarded whole: nothing of them shows once
// the terminal is large enough again.
TEST_F(TerminalSize, KeysTypedAtTheNoticeAreDiscarded) {
    TablesCreate();
    ASSERT_NO_FATAL_FAILURE(Start(20, 5));
    ASSERT_TRUE(session->WaitFor("80x24 needed.", kWaitMs)) << session->ScreenText();
    session->Keys({"Enter", "F2", "M-p", "a"});
    // The keys are refused with a tone each; a refused key and a resize
    // arrive in order, so the resize is seen after them.
    session->Resize(80, 25);
    // The status line shows under the box too: wait for the box to go.
    ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    // The desktop shows its pattern alone: no window opened, no menu.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<std::string> rows = session->Screen();
    ASSERT_EQ(rows.size(), 25u) << session->ScreenText();
    const std::string pattern = rows[2];
    EXPECT_EQ(pattern.find_first_not_of("\xE2\x96\x91"), std::string::npos) << pattern;
    for (int y = 2; y < 24; ++y) EXPECT_EQ(rows[y], pattern) << session->ScreenText();
    session->Keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(EndsWithStatus(0));
}

// A terminal type that cannot move the cursor is refused like an unknown
// one: the same message on standard error and the same exit status, and
// nothing in the catalogue is touched.
TEST_F(TerminalSize, ADumbTerminalIsRefusedLikeAnUnknownOne) {
    std::vector<std::string> messages;
    std::vector<int> statuses;
    for (const char* type : {"dumb", "cadenzo-no-such-terminal"}) {
        ASSERT_NO_FATAL_FAILURE(Start(80, 25, {{"TERM", type}}));
        ASSERT_TRUE(session->WaitEnded(kWaitMs)) << session->ScreenText();
        statuses.push_back(session->ExitStatus());
        messages.push_back(FileText(dir / "stderr.txt"));
        session.reset();
    }
    EXPECT_EQ(statuses, (std::vector<int>{1, 1}));
    EXPECT_EQ(messages[0],
              "cadenzo: cannot use the terminal type \"dumb\" (check the TERM variable)\n");
    EXPECT_EQ(messages[1],
              "cadenzo: cannot use the terminal type \"cadenzo-no-such-terminal\" (check the TERM "
              "variable)\n");
    EXPECT_FALSE(fs::exists(dir / "CADENZO.CFG"));
}

// tmux keeps its size whatever the program asks. A 50-row terminal starts
// in the 50-row mode, which Save Options stores; Change Screen Size then
// says that the terminal kept its size, and the screen stays as it was.
TEST_F(TerminalSize, FiftyRowsStartInTheFiftyRowModeAndARefusedChangeIsTold) {
    TablesCreate();
    ASSERT_NO_FATAL_FAILURE(Start(80, 50));
    ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWaitMs)) << session->ScreenText();
    // The settings written at this first start hold the 50-row mode.
    std::string config = FileText(dir / "CADENZO.CFG");
    ASSERT_EQ(config.size(), 189u);
    EXPECT_EQ(static_cast<unsigned char>(config[187]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(config[188]), 0x01);

    session->Keys({"M-o"});
    ASSERT_TRUE(session->WaitFor("Change Screen Size", kWaitMs)) << session->ScreenText();
    session->Keys({"c"});
    ASSERT_TRUE(session->WaitFor("Screen Size Not Changed", kWaitMs)) << session->ScreenText();
    EXPECT_TRUE(session->WaitFor("The terminal does not let the", kWaitMs));
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitGone("Screen Size Not Changed", kWaitMs)) << session->ScreenText();
    EXPECT_NE(session->Row(49).find("F10 Exit"), std::string::npos) << session->ScreenText();

    // Save Options keeps the mode the screen is in.
    session->Keys({"M-o"});
    ASSERT_TRUE(session->WaitFor("Save Options", kWaitMs)) << session->ScreenText();
    session->Keys({"s"});
    ASSERT_TRUE(session->WaitGone("Save Options", kWaitMs)) << session->ScreenText();
    session->Keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(EndsWithStatus(0));
    config = FileText(dir / "CADENZO.CFG");
    ASSERT_EQ(config.size(), 189u);
    EXPECT_EQ(static_cast<unsigned char>(config[188]), 0x01);
}

// A terminal resized by hand to 50 rows is the 50-row screen: Save Options
// stores that mode, and the next start in a 50-row terminal keeps it.
TEST_F(TerminalSize, ATerminalResizedByHandIsTheSizeSaveOptionsStores) {
    TablesCreate();
    ASSERT_NO_FATAL_FAILURE(Start(80, 25));
    ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWaitMs)) << session->ScreenText();
    EXPECT_EQ(static_cast<unsigned char>(FileText(dir / "CADENZO.CFG").at(188)), 0x00);
    session->Resize(80, 50);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (session->Row(49).find("F10 Exit") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(session->Row(49).find("F10 Exit"), std::string::npos) << session->ScreenText();
    session->Keys({"M-o"});
    ASSERT_TRUE(session->WaitFor("Save Options", kWaitMs)) << session->ScreenText();
    session->Keys({"s"});
    ASSERT_TRUE(session->WaitGone("Save Options", kWaitMs)) << session->ScreenText();
    session->Keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(EndsWithStatus(0));
    const std::string config = FileText(dir / "CADENZO.CFG");
    ASSERT_EQ(config.size(), 189u);
    EXPECT_EQ(static_cast<unsigned char>(config[187]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(config[188]), 0x01);
}

// A dialog open in a wide terminal stays whole when the terminal shrinks:
// File Information's box comes back into view with its right frame, and the
// help window over it as well.
TEST_F(TerminalSize, AShrinkWithADialogOpenKeepsItWholeOnTheScreen) {
    // Some row shows `text` with `after` to its right, within the time-out.
    const auto rowShows = [&](const std::string& text, const std::string& after) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            for (const std::string& row : session->Screen()) {
                const size_t at = row.find(text);
                if (at != std::string::npos &&
                    row.find(after, at + text.size()) != std::string::npos)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    const std::string rightCorner = "\u2557", rightSide = "\u2551";  // double frame
    TablesCreate();
    ASSERT_NO_FATAL_FAILURE(Start(132, 43));
    ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWaitMs)) << session->ScreenText();
    session->Keys({"M-p"});
    ASSERT_TRUE(session->WaitFor("File Information", kWaitMs)) << session->ScreenText();
    session->Keys({"f"});
    ASSERT_TRUE(session->WaitFor("Album Database: 0", kWaitMs)) << session->ScreenText();
    session->Keys({"F1"});
    ASSERT_TRUE(session->WaitFor("Songs and albums are counted", kWaitMs)) << session->ScreenText();
    session->Resize(80, 25);
    EXPECT_TRUE(rowShows(" Help ", rightCorner)) << session->ScreenText();
    session->Keys({"Escape"});
    ASSERT_TRUE(session->WaitGone("Songs and albums are counted", kWaitMs))
        << session->ScreenText();
    EXPECT_TRUE(rowShows(" Information ", rightCorner)) << session->ScreenText();
    EXPECT_TRUE(rowShows("Album Database: 0", rightSide)) << session->ScreenText();
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitGone("Album Database: 0", kWaitMs)) << session->ScreenText();
    session->Keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(EndsWithStatus(0));
}

}  // namespace
