// Names looked up in their directory without regard to letter case.
#include "platform/files/path_case.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class PathCaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cadenzo-pathcase-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::ofstream(dir / "SONG.DAT") << "x";
        fs::create_directory(dir / "Sub");
        std::ofstream(dir / "Sub" / "report.rpt") << "x";
        fs::create_symlink(dir / "gone", dir / "Dangling");
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(PathCaseTest, FindsTheEntryInAnyCaseElseKeepsOrUpperCasesTheName) {
    struct Case {
        const char* given;
        bool upperCaseNew;
        const char* found;
    } cases[] = {
        {"SONG.DAT", false, "SONG.DAT"},
        {"song.dat", false, "SONG.DAT"},
        {"Song.Dat", true, "SONG.DAT"},
        {"Sub/REPORT.RPT", false, "Sub/report.rpt"},
        {"album.dat", false, "album.dat"},
        {"album.dat", true, "ALBUM.DAT"},
        {"Sub/new.rpt", true, "Sub/NEW.RPT"},
        // Only the last component is looked up.
        {"sub/report.rpt", false, "sub/report.rpt"},
        // A link is an entry, whether or not its target exists.
        {"dangling", false, "Dangling"},
        {"Dangling", true, "Dangling"},
    };
    for (const Case& c : cases) {
        const std::string prefix = dir.string() + "/";
        EXPECT_EQ(platform::PathCaseFind(prefix + c.given, c.upperCaseNew), prefix + c.found)
            << c.given;
    }
    // A relative name is looked up in the current directory.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(platform::PathCaseFind("song.DAT", false), "SONG.DAT");
    EXPECT_EQ(platform::PathCaseFind("cadenzo.cfg", true), "CADENZO.CFG");
    fs::current_path(previous);
    // A directory that cannot be read leaves the name as given.
    EXPECT_EQ(platform::PathCaseFind("/nonexistent-dir/song.dat", false),
              "/nonexistent-dir/song.dat");
}

}  // namespace
