// The shell operation in a real terminal: the program hands the terminal to
// the command shell, which shows the program's message and its prompt; after
// "exit" the program's screen is back as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

// The build's bin directory: CADENZO_BIN_DIR, else the folder of this test
// program (tests are built into the same folder).
std::string BinDir() {
    if (const char* dir = std::getenv("CADENZO_BIN_DIR")) return dir;
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::string PreviewPath() {
    return BinDir() + "/cadenzo-help-preview";
}

class ShellEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        dir_ = fs::temp_directory_path() / ("cadenzo_e2e_shell_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void Start(const std::string& comspec) {
        e2e::TmuxSession::Options options;
        options.directory = dir_.string();
        options.environment = {{"COMSPEC", comspec}, {"PS1", "cdz-prompt> "}, {"ENV", ""}};
        session =
            std::make_unique<e2e::TmuxSession>(std::vector<std::string>{PreviewPath()}, options);
        ASSERT_TRUE(session->Started());
        ASSERT_TRUE(session->WaitFor("F10 Exit")) << session->ScreenText();
        ASSERT_TRUE(session->WaitFor("Help Preview"));
    }
    void TearDown() override {
        if (session && session->Started() && !session->Ended()) {
            session->Keys({"F10"});
            session->WaitEnded();
        }
        session.reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
    std::unique_ptr<e2e::TmuxSession> session;
};

TEST_F(ShellEndToEnd, TheProgramIsSuspendedAndRestoredWithItsScreen) {
    Start("/bin/sh");
    auto& s = *session;
    const std::string before = s.ScreenText();
    s.Keys({"M-s"});
    ASSERT_TRUE(s.WaitFor("Type EXIT to return")) << s.ScreenText();
    // The shell's prompt follows the message on the same line.
    ASSERT_TRUE(s.WaitFor("help preview.cdz-prompt>")) << s.ScreenText();
    EXPECT_FALSE(s.WaitFor("Help Preview", 200));
    s.Type("echo marker-$((6*7))");
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor("marker-42")) << s.ScreenText();
    s.Type("exit");
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitFor("Help Preview")) << s.ScreenText();
    ASSERT_TRUE(s.WaitGone("marker-42")) << s.ScreenText();
    EXPECT_EQ(s.ScreenText(), before);
    // Still answering the keyboard.
    s.Keys({"F10"});
    ASSERT_TRUE(s.WaitEnded());
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST_F(ShellEndToEnd, AShellThatCannotStartReturnsAtOnce) {
    Start((dir_ / "no-such-shell").string());
    auto& s = *session;
    const std::string before = s.ScreenText();
    s.Keys({"M-s"});
    s.Keys({"F1"});  // answered only once the program is back
    ASSERT_TRUE(s.WaitFor("Error Opening Help File")) << s.ScreenText();
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitGone("Error Opening Help File"));
    EXPECT_EQ(s.ScreenText(), before);
}

}  // namespace
