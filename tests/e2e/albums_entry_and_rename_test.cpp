// An album typed into the real program with its songs added by Fast Add,
// found again after a restart, renamed with Edit and its track list opened;
// the tables left on disk hold the renamed album and its songs, and the
// maintenance tool finds them sound.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/program_test.h"

namespace {

using e2e::kWaitMs;

class AlbumsEndToEnd : public e2e::ProgramTest {
  protected:
    AlbumsEndToEnd() : ProgramTest("albums") {}
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(Tool("create"), 0);
    }

    // Types a title into Fast Add and waits until the line is empty again.
    void SongAdd(const std::string& title, const std::string& shown) {
        auto& s = *session;
        s.Type(title);
        ASSERT_TRUE(s.WaitFor(shown, kWaitMs)) << s.ScreenText();
        s.Keys({"Enter"});
        ASSERT_TRUE(s.WaitGone(shown, kWaitMs)) << s.ScreenText();
    }
};

TEST_F(AlbumsEndToEnd, EnterWithFastAddFindRenameAndListTheTracks) {
    Start();
    auto& s = *session;
    s.Keys({"F4"});
    // The status line names "Album Entry" too: the window's own texts.
    ASSERT_TRUE(s.WaitFor("Release date", kWaitMs)) << s.ScreenText();
    s.Type("The Wall");
    s.Keys({"Tab"});
    ASSERT_TRUE(s.WaitFor("Wall, The", kWaitMs)) << s.ScreenText();
    s.Type("Pink Floyd");
    s.Keys({"Tab"});
    s.Type("Harvest");
    // Fast Add before the album is saved.
    s.Keys({"M-f"});
    ASSERT_TRUE(s.WaitFor("Fast Add", kWaitMs)) << s.ScreenText();
    ASSERT_TRUE(s.WaitFor("Group: Pink Floyd", kWaitMs)) << s.ScreenText();
    SongAdd("In the Flesh?", "In the Flesh?");
    SongAdd("The Thin Ice", "The Thin Ice");
    SongAdd("Mother", "Mother");
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitGone("Fast Add", kWaitMs)) << s.ScreenText();
    s.Keys({"M-s"});
    ASSERT_TRUE(s.WaitGone("Harvest", kWaitMs)) << s.ScreenText();
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitGone("Release date", kWaitMs)) << s.ScreenText();
    Quit();

    Start();
    auto& t = *session;
    t.Keys({"F5"});
    ASSERT_TRUE(t.WaitFor("Find Album", kWaitMs)) << t.ScreenText();
    t.Type("wall");
    t.Keys({"M-f"});
    ASSERT_TRUE(t.WaitFor("Album Information", kWaitMs)) << t.ScreenText();
    ASSERT_TRUE(t.WaitFor("Harvest", kWaitMs)) << t.ScreenText();
    // The name line has the focus: empty it, type the new name, leave it.
    t.Keys({"C-y"});
    t.Type("The Wall Live");
    t.Keys({"Tab"});
    ASSERT_TRUE(t.WaitFor("Wall Live, The", kWaitMs)) << t.ScreenText();
    t.Keys({"M-e"});
    t.Keys({"M-t"});
    // The song names show only in the track list.
    ASSERT_TRUE(t.WaitFor("Thin Ice, The", kWaitMs)) << t.ScreenText();
    EXPECT_TRUE(t.WaitFor("In the Flesh?", kWaitMs)) << t.ScreenText();
    EXPECT_TRUE(t.WaitFor("Mother", kWaitMs)) << t.ScreenText();
    EXPECT_FALSE(t.WaitFor("still name", 200)) << t.ScreenText();
    Quit();

    // The album: slot 1 after the header, renamed, its other details kept.
    // A rename moves each record out of its slot and back; with no free
    // slot to move into, the one it used stays behind, free (the end of the
    // free chain), at the end of the file.
    const std::string albums = e2e::FileText(dir / "ALBUM.DAT");
    ASSERT_EQ(albums.size(), 3u * 282u);
    EXPECT_EQ(e2e::StoredStatus(albums, 282, 2), -1);
    EXPECT_EQ(e2e::StoredText(albums, 282, 1, 4), "Wall Live, The");
    EXPECT_EQ(e2e::StoredText(albums, 282, 1, 55), "Pink Floyd");
    EXPECT_EQ(e2e::StoredText(albums, 282, 1, 106), "Harvest");
    // The songs, in the order they were typed, on the renamed album.
    const std::string songs = e2e::FileText(dir / "SONG.DAT");
    ASSERT_EQ(songs.size(), 5u * 157u);
    EXPECT_EQ(e2e::StoredStatus(songs, 157, 4), -1);
    const char* names[] = {"In the Flesh?", "Thin Ice, The", "Mother"};
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(e2e::StoredText(songs, 157, slot, 4), names[slot - 1]);
        EXPECT_EQ(e2e::StoredText(songs, 157, slot, 55), "Pink Floyd");
        EXPECT_EQ(e2e::StoredText(songs, 157, slot, 106), "Wall Live, The");
    }

    std::string report;
    EXPECT_EQ(Tool("check", &report), 0) << report;
    std::string csv;
    ASSERT_EQ(Tool("export albums", &csv), 0);
    EXPECT_NE(csv.find("\"Wall Live, The\",Pink Floyd,Harvest"), std::string::npos) << csv;
}

}  // namespace
