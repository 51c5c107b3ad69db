// The real program in tmux, started beside a rebuild that stopped after its
// new song table looked complete but before it deleted the save file: the
// table opens as sound with no songs while SONG.SAV holds them all. The
// start offers the rebuild instead of showing the empty table, and the
// rebuild brings every song back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/support/program_test.h"
#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWait = e2e::kWaitMs;

// The test's directory holds the catalogue and an empty one beside it.
class RebuildStartup : public e2e::ProgramTest {
  protected:
    RebuildStartup() : ProgramTest("rebuild") {}
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        catalogue = dir / "catalogue";
        fs::create_directories(catalogue);
        fs::create_directories(dir / "empty");
    }
    void TearDown() override {
        SessionEnd(kWait / 3);
        ProgramTest::TearDown();
    }
    ToolResult Tool(const fs::path& where, std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", where.string()});
        return ToolRun(args, (dir / "tool").string());
    }

    fs::path catalogue;
};

TEST_F(RebuildStartup, ASaveFileBesideASoundLookingTableOffersTheRebuild) {
    ASSERT_EQ(Tool(catalogue, {"create"}).exitCode, 0);
    std::ofstream(dir / "songs.csv")
        << "name,artist,album\nYesterday,The Beatles,Help!\n"
           "Help!,The Beatles,Help!\nMichelle,The Beatles,Rubber Soul\n";
    ASSERT_EQ(Tool(catalogue, {"import", "songs", (dir / "songs.csv").string()}).exitCode, 0);
    // The stopped rebuild: the old data file as SONG.SAV, a new empty table.
    fs::rename(catalogue / "SONG.DAT", catalogue / "SONG.SAV");
    ASSERT_EQ(Tool(dir / "empty", {"create"}).exitCode, 0);
    for (const char* name : {"SONG.DAT", "SONG.IX"})
        fs::copy_file(dir / "empty" / name, catalogue / name, fs::copy_options::overwrite_existing);

    e2e::TmuxSession::Options options;
    options.directory = catalogue.string();
    ASSERT_NO_FATAL_FAILURE(Launch(options));
    ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    ASSERT_TRUE(session->WaitFor("Rebuild Song and Album Databases?", kWait))
        << session->ScreenText();
    ASSERT_NO_FATAL_FAILURE(RebuildAccept());
    session->Keys({"F10"});
    ASSERT_NO_FATAL_FAILURE(EndsWithStatus(0));

    EXPECT_FALSE(fs::exists(catalogue / "SONG.SAV"));
    ToolResult exported = Tool(catalogue, {"export", "songs"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out,
              "name,artist,album\r\nHelp!,\"Beatles, The\",Help!\r\n"
              "Michelle,\"Beatles, The\",Rubber Soul\r\nYesterday,\"Beatles, The\",Help!\r\n");
}

}  // namespace
