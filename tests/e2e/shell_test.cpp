// The shell operation in a real terminal: the program hands the terminal to
// the command shell, which shows the program's message and its prompt; after
// "exit" the program's screen is back as it was, also after a Ctrl+Z typed
// to the shell.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/support/program_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int shownMs = e2e::kWaitMs;

// Waits until the whole screen reads `expected`: a redraw reaches the
// terminal in pieces, so one capture may catch it half done.
bool ScreenBecomes(const e2e::TmuxSession& s, const std::string& expected) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(shownMs);
    while (s.ScreenText() != expected) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

class ShellEndToEnd : public e2e::ProgramTest {
  protected:
    ShellEndToEnd() : ProgramTest("shell") {}
    void Start(const std::string& comspec) {
        e2e::TmuxSession::Options options;
        options.environment = {{"COMSPEC", comspec}, {"PS1", "cdz-prompt> "}, {"ENV", ""}};
        ASSERT_NO_FATAL_FAILURE(Launch(options, {e2e::BinPath("cadenzo-help-preview")}));
        ASSERT_TRUE(session->WaitFor("F10 Exit", shownMs)) << session->ScreenText();
        ASSERT_TRUE(session->WaitFor("Help Preview", shownMs));
    }
};

TEST_F(ShellEndToEnd, TheProgramIsSuspendedAndRestoredWithItsScreen) {
    Start("/bin/sh");
    auto& s = *session;
    const std::string before = s.ScreenText();
    s.Keys({"M-s"});
    ASSERT_TRUE(s.WaitFor("Type EXIT to return", shownMs)) << s.ScreenText();
    // The shell's prompt follows the message on the same line.
    ASSERT_TRUE(s.WaitFor("help preview.cdz-prompt>", shownMs)) << s.ScreenText();
    EXPECT_FALSE(s.WaitFor("Help Preview", 200));
    s.Type("echo marker-$((6*7))");
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor("marker-42", shownMs)) << s.ScreenText();
    s.Type("exit");
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor("Help Preview", shownMs)) << s.ScreenText();
    ASSERT_TRUE(s.WaitGone("marker-42", shownMs)) << s.ScreenText();
    EXPECT_TRUE(ScreenBecomes(s, before)) << s.ScreenText() << "\nexpected:\n" << before;
    // Still answering the keyboard.
    s.Keys({"F10"});
    ASSERT_TRUE(s.WaitEnded(shownMs));
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST_F(ShellEndToEnd, AShellThatCannotStartReturnsAtOnce) {
    Start((dir / "no-such-shell").string());
    auto& s = *session;
    const std::string before = s.ScreenText();
    s.Keys({"M-s"});
    s.Keys({"F1"});  // answered only once the program is back
    ASSERT_TRUE(s.WaitFor("Error Opening Help File", shownMs)) << s.ScreenText();
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitGone("Error Opening Help File", shownMs));
    EXPECT_TRUE(ScreenBecomes(s, before)) << s.ScreenText() << "\nexpected:\n" << before;
}

// Ctrl+Z typed to a shell without job control reaches the program too: it
// keeps waiting for the shell, with the terminal left as the shell has it,
// instead of taking the screen back while the shell still reads the keys.
TEST_F(ShellEndToEnd, CtrlZInTheShellLeavesTheTerminalToIt) {
    Start("/bin/cat");
    auto& s = *session;
    s.Keys({"M-s"});
    ASSERT_TRUE(s.WaitFor("Type EXIT to return", shownMs)) << s.ScreenText();
    s.Keys({"C-z"});
    EXPECT_FALSE(s.WaitFor("Help Preview", 1000)) << s.ScreenText();
    s.Type("typed-to-cat");
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor("typed-to-cat", shownMs)) << s.ScreenText();
    s.Keys({"C-d"});  // the end of input in the shell's terminal mode
    ASSERT_TRUE(s.WaitFor("Help Preview", shownMs)) << s.ScreenText();
    s.Keys({"F10"});
    ASSERT_TRUE(s.WaitEnded(shownMs));
    EXPECT_EQ(s.ExitStatus(), 0);
}

}  // namespace
