// The real program started in a catalogue that is not as it should be:
// a damaged index header (the rebuild is offered and keeps every song),
// a FIFO in place of the settings file or the help file (nothing blocks),
// and a catalogue that cannot be written (the box says so and nothing
// changes). Catalogues are made with the maintenance tool.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/support/program_test.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWait = e2e::kWaitMs;

// The user the program runs as where permissions must apply: root is not
// stopped by them, so as root the program runs as "nobody".
constexpr uid_t kUnprivileged = 65534;

std::map<std::string, std::string> DirectoryBytes(const fs::path& dir) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        all[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                                 std::istreambuf_iterator<char>()};
    }
    return all;
}

class AppHostileStart : public e2e::ProgramTest {
  protected:
    AppHostileStart() : ProgramTest("hostile") {}
    void TearDown() override {
        SessionEnd(kWait / 3);
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, ignored);
        ProgramTest::TearDown();
    }

    // The tool's exit status, with what it prints set aside.
    int Tool(const std::string& arguments) const {
        return ProgramTest::Tool(arguments + " >/dev/null 2>&1");
    }
    std::string ToolOutput(const std::string& arguments) const {
        std::string out;
        ProgramTest::Tool(arguments, &out);
        return out;
    }
    // A catalogue with two songs and a settings file, made by the tool and a
    // first start of the program.
    void CatalogueMake() {
        ASSERT_EQ(Tool("create"), 0);
        std::ofstream(dir / "songs.csv")
            << "name,artist,album\nYesterday,The Beatles,Help!\nHelp!,The Beatles,Help!\n";
        ASSERT_EQ(Tool("import songs songs.csv"), 0);
        fs::remove(dir / "songs.csv");
        Start();
        ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
        ASSERT_TRUE(session->WaitFor("F10 Exit", kWait)) << session->ScreenText();
        session->Keys({"F10"});
        EndsWithStatusZero();
    }
    // Launches the program, after `prefix` (a command that runs it).
    void Start(std::vector<std::string> prefix = {}) {
        prefix.push_back(e2e::BinPath("cadenzo"));
        ASSERT_NO_FATAL_FAILURE(Launch({}, prefix));
    }
    void EndsWithStatusZero() { EndsWithStatus(0); }
};

// A song index whose header the open refuses (10121) while the data file is
// sound: the start offers the rebuild instead of ending, and the rebuild
// builds the indexes again from the data file with every song.
TEST_F(AppHostileStart, ADamagedIndexHeaderIsRebuiltFromTheDataFile) {
    ASSERT_NO_FATAL_FAILURE(CatalogueMake());
    {
        std::fstream ix(dir / "SONG.IX", std::ios::binary | std::ios::in | std::ios::out);
        ix.seekp(12);
        ix.write("\x07\x00\x00\x00", 4);  // key 1's page length
    }
    ASSERT_NE(Tool("check"), 0);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(session->WaitFor("Rebuild Song and Album Databases?", kWait))
        << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Cannot open", 200));
    ASSERT_NO_FATAL_FAILURE(RebuildAccept());
    session->Keys({"F10"});
    EndsWithStatusZero();
    EXPECT_EQ(Tool("check"), 0);
    const std::string songs = ToolOutput("export songs");
    EXPECT_NE(songs.find("Yesterday"), std::string::npos) << songs;
    EXPECT_NE(songs.find("Help!"), std::string::npos) << songs;
}

// A FIFO named CADENZO.CFG counts as a missing settings file: the notice
// comes at once and a regular file replaces it. A FIFO named CDZHELP.HLP
// gives "Error Opening Help File", and the program goes on.
TEST_F(AppHostileStart, FifosInPlaceOfTheSettingsAndHelpFilesDoNotBlock) {
    ASSERT_EQ(mkfifo((dir / "CADENZO.CFG").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "CDZHELP.HLP").c_str(), 0644), 0);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    ASSERT_NO_FATAL_FAILURE(TablesCreateAnswer());
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWait)) << session->ScreenText();
    EXPECT_TRUE(fs::is_regular_file(dir / "CADENZO.CFG"));
    EXPECT_EQ(fs::file_size(dir / "CADENZO.CFG"), 189u);

    session->Keys({"F1"});
    ASSERT_TRUE(session->WaitFor("Error Opening Help File", kWait)) << session->ScreenText();
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitGone("Error Opening Help File", kWait)) << session->ScreenText();
    session->Keys({"F10"});
    EndsWithStatusZero();
    EXPECT_TRUE(fs::is_fifo(dir / "CDZHELP.HLP"));
}

// A catalogue the user may not write: a read-only directory, or read-only
// table files. The program says which instead of "its files cannot be
// opened", ends, and changes nothing. (As root the program runs as "nobody",
// whom the permissions stop.)
TEST_F(AppHostileStart, AReadOnlyCatalogueIsNamedAsSuchAndLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(CatalogueMake());
    const bool root = geteuid() == 0;
    std::vector<std::string> asUser;
    if (root)
        asUser = {"setpriv", "--reuid=" + std::to_string(kUnprivileged),
                  "--regid=" + std::to_string(kUnprivileged), "--clear-groups"};
    struct Case {
        const char* what;
        bool directoryWritable;
        const char* reason;
    } cases[] = {{"read-only directory", false, "its directory is read-only."},
                 {"read-only files", true, "its files are read-only."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name :
             {"SONG.DAT", "SONG.IX", "SONG.DIA", "ALBUM.DAT", "ALBUM.IX", "ALBUM.DIA"})
            if (fs::exists(dir / name))
                fs::permissions(dir / name,
                                c.directoryWritable ? fs::perms(0444) : fs::perms(0644));
        if (root) {
            ASSERT_EQ(chown(dir.c_str(), c.directoryWritable ? kUnprivileged : 0, 0), 0);
        }
        fs::permissions(dir, c.directoryWritable ? fs::perms(0755) : fs::perms(0555));
        const auto before = DirectoryBytes(dir);

        ASSERT_NO_FATAL_FAILURE(Start(asUser));
        ASSERT_TRUE(session->WaitFor("Cannot open the song table:", kWait))
            << session->ScreenText();
        EXPECT_TRUE(session->WaitFor(c.reason, kWait)) << session->ScreenText();
        EXPECT_FALSE(session->WaitFor("its files cannot be opened.", 100));
        session->Keys({"Enter"});
        EndsWithStatusZero();
        if (root) {
            ASSERT_EQ(chown(dir.c_str(), 0, 0), 0);
        }
        fs::permissions(dir, fs::perms(0700));
        EXPECT_EQ(DirectoryBytes(dir), before);
    }
}

}  // namespace
