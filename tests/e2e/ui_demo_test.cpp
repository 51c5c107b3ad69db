// The demonstration program in a real terminal: the ncurses terminal takes
// keys (function keys, Tab, Alt+letter, Esc), mouse clicks (also
// those whose press and release arrive together) and a resize, and the
// screen shows what the framework drew.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/support/program_test.h"

namespace {

std::string DemoPath() {
    return e2e::BinPath("cadenzo-ui-demo");
}

class UiDemo : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        e2e::TmuxSession::Options options;
        errorFile = ::testing::TempDir() + "ui_demo_stderr.txt";
        options.errorFile = errorFile;
        session = std::make_unique<e2e::TmuxSession>(std::vector<std::string>{DemoPath()}, options);
        ASSERT_TRUE(session->Started());
        ASSERT_TRUE(session->WaitFor("F10 Exit")) << session->ScreenText();
    }
    void TearDown() override {
        if (session && session->Started() && !session->Ended()) {
            session->Keys({"F10"});
            session->WaitEnded();
        }
    }
    std::string ErrorOutput() const {
        std::ifstream in(errorFile);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::unique_ptr<e2e::TmuxSession> session;
    std::string errorFile;
};

TEST_F(UiDemo, FormDialogTakesTypingTabAltLetterAndEnter) {
    auto& s = *session;
    EXPECT_EQ(s.Row(0).substr(0, 23), "  File  Dialogs  Window");
    s.Keys({"F2"});
    ASSERT_TRUE(s.WaitFor("Tab moves, Space ticks")) << s.ScreenText();
    s.Type("Hello");
    s.Keys({"Tab"});
    s.Type("World");
    s.Keys({"BTab"});  // back to Name, whose text is selected: typing replaces it
    s.Type("Hi");
    s.Keys({"M-m"});  // the Media label focuses the check boxes
    s.Keys({"Space", "Down", "Space"});
    ASSERT_TRUE(s.WaitFor("[X] LP")) << s.ScreenText();
    s.Keys({"Enter"});  // OK is the default button
    ASSERT_TRUE(s.WaitFor("Name: Hi")) << s.ScreenText();
    EXPECT_TRUE(s.WaitFor("Artist: World"));
    EXPECT_TRUE(s.WaitFor("Media 3, report 0")) << s.ScreenText();
    s.Keys({"Escape"});
    EXPECT_TRUE(s.WaitGone("Name: Hi"));
    s.Keys({"F10"});
    ASSERT_TRUE(s.WaitEnded());
    EXPECT_EQ(s.ExitStatus(), 0) << s.EndReport() << ErrorOutput();
}

TEST_F(UiDemo, MenuByAltLetterAndButtonsByTheirLetters) {
    auto& s = *session;
    s.Keys({"M-d"});
    ASSERT_TRUE(s.WaitFor("Confirmation")) << s.ScreenText();
    s.Type("c");
    ASSERT_TRUE(s.WaitFor("Do you like it?")) << s.ScreenText();
    s.Type("n");  // the No button's shortcut letter
    ASSERT_TRUE(s.WaitFor("You answered No.")) << s.ScreenText();
    s.Keys({"Enter"});
    EXPECT_TRUE(s.WaitGone("You answered No."));
}

TEST_F(UiDemo, MouseOpensMenusAndClosesWindows) {
    auto& s = *session;
    s.Click(19, 0);  // "Window" on the menu bar
    ASSERT_TRUE(s.WaitFor("New")) << s.ScreenText();
    s.Click(19, 2);  // its first entry
    ASSERT_TRUE(s.WaitFor("Window 1")) << s.ScreenText();
    // The new window is at desktop (2, 1), screen row 2.
    // Drag it by its top row three columns right and two rows down.
    s.MousePress(20, 2);
    s.MouseDrag(22, 3);
    s.MouseDrag(23, 4);
    s.MouseRelease(23, 4);
    ASSERT_TRUE(s.WaitFor("Window 1")) << s.ScreenText();
    EXPECT_TRUE(s.Row(4).find("Window 1") != std::string::npos) << s.ScreenText();
    EXPECT_EQ(s.Row(2).find("Window 1"), std::string::npos) << s.ScreenText();
    // Its close icon is now at column 5 + 3 of row 4.
    s.Click(5 + 3, 4);
    EXPECT_TRUE(s.WaitGone("Window 1")) << s.ScreenText();
}

// Where a text first shows on the screen: its column (in cells, not UTF-8
// bytes) and row; (-1, -1) when it does not show.
std::pair<int, int> ScreenFind(const e2e::TmuxSession& s, std::string_view text) {
    const std::vector<std::string> rows = s.Screen();
    for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
        const size_t at = rows[y].find(text);
        if (at == std::string::npos) continue;
        int column = 0;
        for (size_t i = 0; i < at; ++i)
            if ((static_cast<unsigned char>(rows[y][i]) & 0xC0) != 0x80) ++column;
        return {column, y};
    }
    return {-1, -1};
}

template <class F>
bool WaitUntil(F done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST_F(UiDemo, ClicksWhosePressAndReleaseArriveTogetherAllTakeEffect) {
    auto& s = *session;
    // A menu opens and its entry runs.
    s.ClickAtOnce(19, 0);  // "Window" on the menu bar
    ASSERT_TRUE(s.WaitFor("Zoom")) << s.ScreenText();
    s.ClickAtOnce(19, 2);  // "New"
    ASSERT_TRUE(s.WaitFor("Window 1")) << s.ScreenText();
    EXPECT_TRUE(s.WaitGone("Zoom")) << s.ScreenText();
    // A double click on the title bar, all four reports in one write,
    // zooms the window to the whole desktop: its title moves to row 1.
    const auto [titleX, titleY] = ScreenFind(s, "Window 1");
    ASSERT_EQ(titleY, 2) << s.ScreenText();
    s.ClickAtOnce(titleX + 2, titleY, 2);
    EXPECT_TRUE(WaitUntil([&] { return ScreenFind(s, "Window 1").second == 1; })) << s.ScreenText();
    // A dialog's button pressed by a click.
    s.Keys({"F2"});
    ASSERT_TRUE(s.WaitFor("Tab moves, Space ticks")) << s.ScreenText();
    s.Type("Clicked");
    const auto [okX, okY] = ScreenFind(s, "OK ");  // not "Enter is OK."
    ASSERT_GE(okY, 0) << s.ScreenText();
    s.ClickAtOnce(okX, okY);
    ASSERT_TRUE(s.WaitFor("Name: Clicked")) << s.ScreenText();
    s.Keys({"Enter"});
    EXPECT_TRUE(s.WaitGone("Name: Clicked")) << s.ScreenText();
    s.Keys({"F10"});
    ASSERT_TRUE(s.WaitEnded());
    EXPECT_EQ(s.ExitStatus(), 0) << s.EndReport() << ErrorOutput();
}

TEST_F(UiDemo, TooSmallTerminalShowsANoticeUntilItGrows) {
    auto& s = *session;
    s.Resize(60, 20);
    ASSERT_TRUE(s.WaitFor("The terminal is too small.")) << s.ScreenText();
    s.Keys({"F2"});  // ignored while the notice shows
    EXPECT_FALSE(s.WaitFor("Tab moves", 500)) << s.ScreenText();
    s.Resize(80, 25);
    ASSERT_TRUE(s.WaitFor("F10 Exit")) << s.ScreenText();
    EXPECT_EQ(s.ScreenText().find("Tab moves"), std::string::npos);
}

}  // namespace
