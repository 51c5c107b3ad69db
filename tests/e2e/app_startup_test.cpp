// The real program in a real terminal (tmux, 80 by 25) in a fresh catalogue
// directory: the configuration notice and the "Warning" dialog on a first
// start, Cancel leaving no table behind, OK creating the four table files,
// F10 ending with exit status 0, a later start without any dialog, and the
// rebuild offered and carried out when an index file has gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string BinDir() {
    if (const char* dir = std::getenv("CADENZO_BIN_DIR")) return dir;
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

class AppStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        std::string pattern = (fs::temp_directory_path() / "cadenzo-e2e-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        if (session && session->Started() && !session->Ended()) {
            session->Keys({"F10"});
            session->WaitEnded();
        }
        session.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    void Start(std::vector<std::pair<std::string, std::string>> environment = {}) {
        e2e::TmuxSession::Options options;
        options.directory = dir.string();
        options.environment = std::move(environment);
        session = std::make_unique<e2e::TmuxSession>(
            std::vector<std::string>{BinDir() + "/cadenzo"}, options);
        ASSERT_TRUE(session->Started());
        ASSERT_TRUE(session->WaitFor("Cadenzo version 2.0")) << session->ScreenText();
    }
    void EndsWithStatusZero() {
        ASSERT_TRUE(session->WaitEnded()) << session->ScreenText();
        EXPECT_EQ(session->ExitStatus(), 0) << session->EndReport();
    }
    std::uintmax_t Size(const char* name) const {
        std::error_code ec;
        auto n = fs::file_size(dir / name, ec);
        return ec ? 0 : n;
    }

    fs::path dir;
    std::unique_ptr<e2e::TmuxSession> session;
};

TEST_F(AppStartup, FirstStartsCancelThenCreateThenNoDialog) {
    // First start: the configuration notice, then the "Warning" dialog.
    Start();
    ASSERT_TRUE(session->WaitFor("Error Opening Configuration File")) << session->ScreenText();
    EXPECT_TRUE(session->WaitFor("Creating New Configuration File"));
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Databases not found!")) << session->ScreenText();
    EXPECT_TRUE(session->WaitFor("Create New Databases?"));
    EXPECT_EQ(session->Row(0).find("Cadenzo version 2.0"), 30u) << session->Row(0);
    // Enter presses Cancel, the default: the program ends and creates nothing.
    session->Keys({"Enter"});
    EndsWithStatusZero();
    for (const char* name : {"SONG.DAT", "SONG.IX", "ALBUM.DAT", "ALBUM.IX"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_EQ(Size("CADENZO.CFG"), 189u);

    // Second start: the settings are there; OK creates the tables.
    Start();
    ASSERT_TRUE(session->WaitFor("Databases not found!")) << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Error Opening Configuration File", 300));
    session->Keys({"M-o"});
    ASSERT_TRUE(session->WaitGone("Databases not found!")) << session->ScreenText();
    ASSERT_TRUE(session->WaitFor("F10 Exit"));
    EXPECT_EQ(Size("SONG.DAT"), 157u);
    EXPECT_EQ(Size("SONG.IX"), 14092u);
    EXPECT_EQ(Size("ALBUM.DAT"), 282u);
    EXPECT_EQ(Size("ALBUM.IX"), 10428u);
    session->Keys({"F10"});
    EndsWithStatusZero();

    // Third start: straight to the desktop.
    Start();
    ASSERT_TRUE(session->WaitFor("F10 Exit"));
    EXPECT_FALSE(session->WaitFor("Warning", 700)) << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Error", 100));
    session->Keys({"F10"});
    EndsWithStatusZero();
}

TEST_F(AppStartup, ADeletedSongIndexIsRebuiltAfterTheConfirmation) {
    Start();
    ASSERT_TRUE(session->WaitFor("Creating New Configuration File")) << session->ScreenText();
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Databases not found!"));
    session->Keys({"M-o"});
    ASSERT_TRUE(session->WaitGone("Databases not found!"));
    session->Keys({"F10"});
    EndsWithStatusZero();

    fs::remove(dir / "SONG.IX");
    Start();
    ASSERT_TRUE(session->WaitFor("Rebuild Song and Album Databases?")) << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Databases not found!", 100));
    session->Keys({"M-y"});
    ASSERT_TRUE(session->WaitFor("Rebuild Successful")) << session->ScreenText();
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitGone("Rebuild Successful"));
    EXPECT_EQ(Size("SONG.IX"), 14092u);
    EXPECT_FALSE(fs::exists(dir / "SONG.SAV"));
    session->Keys({"F10"});
    EndsWithStatusZero();
}

// The shell command: the message in front of the shell's prompt on one line,
// the tables left open meanwhile, and the desktop back after "exit".
TEST_F(AppStartup, TheDosShellShowsItsMessageBeforeThePromptAndComesBack) {
    Start({{"COMSPEC", "/bin/sh"}, {"PS1", "cdz-prompt> "}, {"ENV", ""}});
    ASSERT_TRUE(session->WaitFor("Creating New Configuration File")) << session->ScreenText();
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Databases not found!"));
    session->Keys({"M-o"});
    ASSERT_TRUE(session->WaitGone("Databases not found!"));
    session->Keys({"M-p"});
    ASSERT_TRUE(session->WaitFor("Dos Shell")) << session->ScreenText();
    session->Keys({"d"});
    ASSERT_TRUE(session->WaitFor("Type EXIT to return to Cadenzo.cdz-prompt>"))
        << session->ScreenText();
    EXPECT_TRUE(fs::exists(dir / "SONG.DAT"));
    session->Type("exit");
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Cadenzo version 2.0")) << session->ScreenText();
    ASSERT_TRUE(session->WaitFor("F10 Exit"));
    EXPECT_FALSE(session->WaitFor("cdz-prompt", 200));
    session->Keys({"F10"});
    EndsWithStatusZero();
}

}  // namespace
