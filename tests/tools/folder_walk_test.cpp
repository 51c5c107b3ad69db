// The scan's walk: name order, nested folders, no link followed, every
// folder once.
#include "tools/cadenzo_tool/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class FolderWalkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char templ[] = "/tmp/cadenzo-walk-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir_ = templ;
    }
    void TearDown() override {
        chmod((dir_ + "/t/closed").c_str(), 0700);
        fs::remove_all(dir_);
    }
    void File(const std::string& name) {
        fs::create_directories(fs::path(dir_ + "/" + name).parent_path());
        std::ofstream(dir_ + "/" + name) << "x";
    }
    FolderWalk Walk(const std::vector<std::string>& names) {
        std::vector<std::string> opened;
        for (const std::string& n : names) opened.push_back(dir_ + "/" + n);
        return FolderWalkRun(names, opened);
    }
    static std::vector<std::string> Shown(const FolderWalk& w) {
        std::vector<std::string> out;
        for (const WalkedFile& f : w.audioFiles) out.push_back(f.shown);
        return out;
    }
    std::string dir_;
};

TEST_F(FolderWalkTest, NameOrderWithFoldersWhereTheirNamesFall) {
    for (const char* name : {"t/b.mp3", "t/B/2.flac", "t/B/10.flac", "t/a/x.ogg", "t/C.wav",
                             "t/a/notes.txt", "t/\xC3\xA9t\xC3\xA9.opus", "t/a.MP3"})
        File(name);
    FolderWalk w = Walk({"t"});
    EXPECT_EQ(Shown(w),
              (std::vector<std::string>{"t/B/10.flac", "t/B/2.flac", "t/C.wav", "t/a/x.ogg",
                                        "t/a.MP3", "t/b.mp3", "t/\xC3\xA9t\xC3\xA9.opus"}));
    EXPECT_EQ(w.otherFiles, std::vector<std::string>{"t/a/notes.txt"});
    EXPECT_TRUE(w.links.empty());
    EXPECT_TRUE(w.problems.empty());
    EXPECT_EQ(w.audioFiles[0].opened, dir_ + "/t/B/10.flac");
    EXPECT_TRUE(w.audioFiles[0].found);
    // A trailing slash gives no doubled one.
    EXPECT_EQ(Shown(Walk({"t/B/"}))[0], "t/B/10.flac");
}

// A name with control characters is shown escaped, so that a message never
// sends it to the terminal as a control sequence; it is opened as it is.
TEST_F(FolderWalkTest, ControlCharactersInNamesAreShownEscaped) {
    File("e/\x1B]0;title\x07.mp3");
    File("e/tab\there.txt");
    FolderWalk w = Walk({"e"});
    EXPECT_EQ(Shown(w), std::vector<std::string>{"e/\\x1B]0;title\\x07.mp3"});
    ASSERT_EQ(w.audioFiles.size(), 1u);
    EXPECT_EQ(w.audioFiles[0].opened, dir_ + "/e/\x1B]0;title\x07.mp3");
    EXPECT_EQ(w.otherFiles, std::vector<std::string>{"e/tab\\x09here.txt"});
}

TEST_F(FolderWalkTest, NoLinkIsFollowedAndNoFolderWalkedTwice) {
    File("t/in/song.mp3");
    File("out/far.mp3");
    fs::create_symlink(dir_ + "/out", dir_ + "/t/away");       // out of the tree
    fs::create_symlink("in", dir_ + "/t/loop");                // into it
    fs::create_symlink("../..", dir_ + "/t/in/up");            // a loop
    fs::create_symlink("song.mp3", dir_ + "/t/in/again.mp3");  // a file inside
    fs::create_symlink("nowhere", dir_ + "/t/dangling.mp3");
    FolderWalk w = Walk({"t", "t/in", "t"});
    EXPECT_EQ(Shown(w), std::vector<std::string>{"t/in/song.mp3"});
    EXPECT_EQ(w.links, (std::vector<std::string>{"t/away", "t/dangling.mp3", "t/in/again.mp3",
                                                 "t/in/up", "t/loop"}));
    // A folder given as a link is walked: the user named it.
    FolderWalk named = Walk({"t/away"});
    EXPECT_EQ(Shown(named), std::vector<std::string>{"t/away/far.mp3"});
}

TEST_F(FolderWalkTest, FilesNamedOtherThingsAndProblems) {
    File("t/one.txt");
    File("t/.mp3");
    ASSERT_EQ(mkfifo((dir_ + "/t/pipe.mp3").c_str(), 0600), 0);
    FolderWalk w = Walk({"t/one.txt", "missing", "t"});
    // A file the user names is read whatever its name.
    ASSERT_EQ(w.audioFiles.size(), 1u);
    EXPECT_EQ(w.audioFiles[0].shown, "t/one.txt");
    EXPECT_FALSE(w.audioFiles[0].found);
    EXPECT_EQ(w.otherFiles, (std::vector<std::string>{"t/.mp3", "t/one.txt", "t/pipe.mp3"}));
    ASSERT_EQ(w.problems.size(), 1u);
    EXPECT_EQ(w.problems[0].shown, "missing");
    EXPECT_EQ(w.problems[0].reason, "cannot be read: No such file or directory");
    EXPECT_TRUE(w.problems[0].given);
}

TEST_F(FolderWalkTest, AFolderThatCannotBeReadIsAProblemAndTheWalkGoesOn) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    File("t/closed/hidden.mp3");
    File("t/open.mp3");
    ASSERT_EQ(chmod((dir_ + "/t/closed").c_str(), 0), 0);
    FolderWalk w = Walk({"t"});
    EXPECT_EQ(Shown(w), std::vector<std::string>{"t/open.mp3"});
    ASSERT_EQ(w.problems.size(), 1u);
    EXPECT_EQ(w.problems[0].shown, "t/closed");
    EXPECT_EQ(w.problems[0].reason, "cannot be read: Permission denied");
    EXPECT_FALSE(w.problems[0].given);
}

TEST(AudioFileNamed, ByExtensionInAnyCase) {
    for (const char* yes : {"a.mp3", "a.FLAC", "a.b.ogg", "x.oga", "x.opus", "x.m4a", "x.m4b",
                            "x.mp4", "x.wma", "x.asf", "x.wav", "x.aif", "x.aiff", "x.AiFc"})
        EXPECT_TRUE(AudioFileNamed(yes)) << yes;
    // "._" names are the companion files macOS leaves beside each file it
    // copies onto other disks: its metadata, never audio.
    for (const char* no :
         {"mp3", ".mp3", "a.mp3.txt", "a.jpg", "a.", "a.mp", "cover.png", "._a.mp3", "._B.FLAC"})
        EXPECT_FALSE(AudioFileNamed(no)) << no;
}

}  // namespace
