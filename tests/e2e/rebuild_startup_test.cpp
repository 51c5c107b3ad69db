// The real program in tmux, started beside a rebuild that stopped after its
// new song table looked complete but before it deleted the save file: the
// table opens as sound with no songs while SONG.SAV holds them all. The
// start offers the rebuild instead of showing the empty table, and the
// rebuild brings every song back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/e2e/support/tmux_session.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWait = 30000;

class RebuildStartup : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        char templ[] = "/tmp/cadenzo-e2e-rebuild-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root_ = templ;
        dir_ = root_ / "catalogue";
        fs::create_directories(dir_);
        fs::create_directories(root_ / "empty");
    }
    void TearDown() override {
        if (session_ && session_->Started() && !session_->Ended()) {
            session_->Keys({"F10"});
            session_->WaitEnded(kWait / 3);
        }
        session_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    ToolResult Tool(const fs::path& where, std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", where.string()});
        return ToolRun(args, (root_ / "tool").string());
    }

    fs::path root_, dir_;
    std::unique_ptr<e2e::TmuxSession> session_;
};

TEST_F(RebuildStartup, ASaveFileBesideASoundLookingTableOffersTheRebuild) {
    ASSERT_EQ(Tool(dir_, {"create"}).exitCode, 0);
    std::ofstream(root_ / "songs.csv")
        << "name,artist,album\nYesterday,The Beatles,Help!\n"
           "Help!,The Beatles,Help!\nMichelle,The Beatles,Rubber Soul\n";
    ASSERT_EQ(Tool(dir_, {"import", "songs", (root_ / "songs.csv").string()}).exitCode, 0);
    // The stopped rebuild: the old data file as SONG.SAV, a new empty table.
    fs::rename(dir_ / "SONG.DAT", dir_ / "SONG.SAV");
    ASSERT_EQ(Tool(root_ / "empty", {"create"}).exitCode, 0);
    for (const char* name : {"SONG.DAT", "SONG.IX"})
        fs::copy_file(root_ / "empty" / name, dir_ / name, fs::copy_options::overwrite_existing);

    const char* bin = std::getenv("CADENZO_BIN_DIR");
    e2e::TmuxSession::Options options;
    options.directory = dir_.string();
    session_ = std::make_unique<e2e::TmuxSession>(
        std::vector<std::string>{std::string(bin ? bin : ".") + "/cadenzo"}, options);
    ASSERT_TRUE(session_->Started());
    ASSERT_TRUE(session_->WaitFor("Creating New Configuration File", kWait))
        << session_->ScreenText();
    session_->Keys({"Enter"});
    ASSERT_TRUE(session_->WaitFor("Rebuild Song and Album Databases?", kWait))
        << session_->ScreenText();
    session_->Keys({"M-y"});
    ASSERT_TRUE(session_->WaitFor("Rebuild Successful", kWait)) << session_->ScreenText();
    session_->Keys({"Enter"});
    ASSERT_TRUE(session_->WaitGone("Rebuild Successful", kWait));
    session_->Keys({"F10"});
    ASSERT_TRUE(session_->WaitEnded(kWait)) << session_->ScreenText();
    EXPECT_EQ(session_->ExitStatus(), 0) << session_->EndReport();

    EXPECT_FALSE(fs::exists(dir_ / "SONG.SAV"));
    ToolResult exported = Tool(dir_, {"export", "songs"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "name,artist,album\r\nHelp!,\"Beatles, The\",Help!\r\n"
              "Michelle,\"Beatles, The\",Rubber Soul\r\nYesterday,\"Beatles, The\",Help!\r\n");
}

}  // namespace
