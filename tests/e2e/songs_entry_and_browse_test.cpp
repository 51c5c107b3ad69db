// Songs typed into the real program in a real terminal, found again after a
// restart, walked with Next to the end and one of them removed; the tables
// left on disk hold the other two with their index entries, and the
// maintenance tool finds them sound.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/program_test.h"

namespace {

using e2e::kWaitMs;

class SongsEndToEnd : public e2e::ProgramTest {
  protected:
    SongsEndToEnd() : ProgramTest("songs") {}
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(Tool("create"), 0);
    }

    // Types a song into Song Entry and saves it; the fields empty again.
    void SongType(const std::string& name, const std::string& artist, const std::string& album) {
        auto& s = *session;
        s.Type(name);
        s.Keys({"Tab"});
        s.Type(artist);
        s.Keys({"Tab"});
        s.Type(album);
        s.Keys({"Tab"});
        ASSERT_TRUE(s.WaitFor(album, kWaitMs)) << s.ScreenText();
        s.Keys({"M-s"});
        ASSERT_TRUE(s.WaitGone(album, kWaitMs)) << s.ScreenText();
    }
};

TEST_F(SongsEndToEnd, TypeFindWalkAndRemove) {
    Start();
    auto& s = *session;
    s.Keys({"F2"});
    ASSERT_TRUE(s.WaitFor("Save", kWaitMs))
        << s.ScreenText();  // the status line names "Song Entry" too
    // Leaving the Artist line moves the article behind the name.
    s.Type("Yesterday");
    s.Keys({"Tab"});
    s.Type("The Beatles");
    s.Keys({"Tab"});
    ASSERT_TRUE(s.WaitFor("Beatles, The", kWaitMs)) << s.ScreenText();
    s.Type("Help!");
    s.Keys({"Tab", "M-s"});
    ASSERT_TRUE(s.WaitGone("Beatles, The", kWaitMs)) << s.ScreenText();
    SongType("Angie", "Rolling Stones", "Goats Head Soup");
    SongType("Yellow Submarine", "Beatles, The", "Revolver");
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitGone("Save", kWaitMs)) << s.ScreenText();
    Quit();

    Start();
    auto& t = *session;
    t.Keys({"F3"});
    ASSERT_TRUE(t.WaitFor("Cancel", kWaitMs)) << t.ScreenText();
    t.Type("yel");
    t.Keys({"M-f"});
    ASSERT_TRUE(t.WaitFor("Detail", kWaitMs)) << t.ScreenText();
    EXPECT_TRUE(t.WaitFor("Song Found", kWaitMs));
    ASSERT_TRUE(t.WaitFor("Yellow Submarine", kWaitMs)) << t.ScreenText();
    t.Keys({"M-n"});
    ASSERT_TRUE(t.WaitFor("Yesterday", kWaitMs)) << t.ScreenText();
    t.Keys({"M-n"});
    ASSERT_TRUE(t.WaitFor("End of Search", kWaitMs)) << t.ScreenText();
    t.Keys({"Escape"});
    ASSERT_TRUE(t.WaitGone("End of Search", kWaitMs)) << t.ScreenText();
    EXPECT_TRUE(t.WaitFor("Yesterday", kWaitMs));
    // From outside the index Prev starts at the last song, then walks back.
    t.Keys({"M-p", "M-p"});
    ASSERT_TRUE(t.WaitFor("Yellow Submarine", kWaitMs)) << t.ScreenText();
    // Removed after a step backwards, the browser shows the song before it.
    t.Keys({"M-r"});
    ASSERT_TRUE(t.WaitFor("Remove this record?", kWaitMs)) << t.ScreenText();
    t.Keys({"M-y"});
    ASSERT_TRUE(t.WaitGone("Remove this record?", kWaitMs)) << t.ScreenText();
    ASSERT_TRUE(t.WaitFor("Angie", kWaitMs)) << t.ScreenText();
    Quit();

    // The data file: header, Yesterday, Angie, and the freed slot.
    const std::string bytes = e2e::FileText(dir / "SONG.DAT");
    ASSERT_EQ(bytes.size(), 4u * 157u);
    auto field = [&](int slot, int offset) { return e2e::StoredText(bytes, 157, slot, offset); };
    auto status = [&](int slot) { return e2e::StoredStatus(bytes, 157, slot); };
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(field(1, 4), "Yesterday");
    EXPECT_EQ(field(1, 55), "Beatles, The");
    EXPECT_EQ(field(1, 106), "Help!");
    EXPECT_EQ(status(2), 0);
    EXPECT_EQ(field(2, 4), "Angie");
    EXPECT_NE(status(3), 0) << "the removed song's slot is on the free chain";

    std::string report;
    EXPECT_EQ(Tool("check", &report), 0) << report;
    // Two songs in use, and two entries in each of the three song indexes.
    std::string info;
    ASSERT_EQ(Tool("info", &info), 0) << info;
    const std::string songs = info.substr(0, info.find("Album table"));
    EXPECT_NE(songs.find("records in use: 2\n"), std::string::npos) << info;
    for (const char* key : {"key 1 (", "key 2 (", "key 3 ("}) {
        const size_t at = songs.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << info;
        const std::string line = songs.substr(at, songs.find('\n', at) - at);
        EXPECT_NE(line.find("): 2 entries,"), std::string::npos) << line;
    }
    // In name order, as the name index holds them.
    std::string csv;
    ASSERT_EQ(Tool("export songs", &csv), 0);
    const size_t angie = csv.find("Angie,Rolling Stones,Goats Head Soup");
    const size_t yesterday = csv.find("Yesterday,\"Beatles, The\",Help!");
    EXPECT_NE(angie, std::string::npos) << csv;
    EXPECT_NE(yesterday, std::string::npos) << csv;
    EXPECT_LT(angie, yesterday) << csv;
    EXPECT_EQ(csv.find("Yellow Submarine"), std::string::npos) << csv;
}

}  // namespace
