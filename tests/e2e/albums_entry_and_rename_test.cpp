// An album typed into the real program with its songs added by Fast Add,
// found again after a restart, renamed with Edit and its track list opened;
// the tables left on disk hold the renamed album and its songs, and the
// maintenance tool finds them sound.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/tmux_session.h"

namespace {

// Generous: all the tests of the build may run at once on a small machine.
constexpr int kWaitMs = 30000;

std::string BinPath(const std::string& name) {
    const char* dir = std::getenv("CADENZO_BIN_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

// Runs a command in `dir`; its exit status, and its standard output in `out`.
int CommandRun(const std::filesystem::path& dir, const std::string& command,
               std::string* out = nullptr) {
    std::string line = "cd '" + dir.string() + "' && " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    std::array<char, 512> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    int status = pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AlbumsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cadenzo-e2e-albums-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        ASSERT_EQ(CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' create"), 0);
    }
    void TearDown() override {
        if (session && session->Started() && !session->Ended()) {
            session->Keys({"F10"});
            session->WaitEnded(kWaitMs);
        }
        session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // Starts the program in the catalogue directory and waits for the
    // desktop, answering the notice of the first start.
    void Start() {
        const bool firstStart = !std::filesystem::exists(dir / "CADENZO.CFG");
        e2e::TmuxSession::Options options;
        options.directory = dir.string();
        session = std::make_unique<e2e::TmuxSession>(std::vector<std::string>{BinPath("cadenzo")},
                                                     options);
        ASSERT_TRUE(session->Started());
        if (firstStart) {
            ASSERT_TRUE(session->WaitFor("Creating New Configuration File", kWaitMs))
                << session->ScreenText();
            session->Keys({"Enter"});
            ASSERT_TRUE(session->WaitGone("Creating New Configuration File", kWaitMs))
                << session->ScreenText();
        }
        ASSERT_TRUE(session->WaitFor("F10 Exit", kWaitMs)) << session->ScreenText();
    }
    void Quit() {
        session->Keys({"F10"});
        ASSERT_TRUE(session->WaitEnded(kWaitMs)) << session->ScreenText();
        EXPECT_EQ(session->ExitStatus(), 0);
        session.reset();
    }
    // Types a title into Fast Add and waits until the line is empty again.
    void SongAdd(const std::string& title, const std::string& shown) {
        auto& s = *session;
        s.Type(title);
        ASSERT_TRUE(s.WaitFor(shown, kWaitMs)) << s.ScreenText();
        s.Keys({"Enter"});
        ASSERT_TRUE(s.WaitGone(shown, kWaitMs)) << s.ScreenText();
    }

    std::filesystem::path dir;
    std::unique_ptr<e2e::TmuxSession> session;
};

// The text of the counted string at `offset` of record `slot` in a data file.
std::string Field(const std::vector<char>& bytes, size_t length, int slot, int offset) {
    const char* p = bytes.data() + slot * length + offset;
    return std::string(p + 1, size_t(static_cast<unsigned char>(p[0])));
}

std::vector<char> FileRead(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
}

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
    const std::vector<char> albums = FileRead(dir / "ALBUM.DAT");
    ASSERT_EQ(albums.size(), 2u * 282u);
    EXPECT_EQ(Field(albums, 282, 1, 4), "Wall Live, The");
    EXPECT_EQ(Field(albums, 282, 1, 55), "Pink Floyd");
    EXPECT_EQ(Field(albums, 282, 1, 106), "Harvest");
    // The songs, in the order they were typed, on the renamed album.
    const std::vector<char> songs = FileRead(dir / "SONG.DAT");
    ASSERT_EQ(songs.size(), 4u * 157u);
    const char* names[] = {"In the Flesh?", "Thin Ice, The", "Mother"};
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(Field(songs, 157, slot, 4), names[slot - 1]);
        EXPECT_EQ(Field(songs, 157, slot, 55), "Pink Floyd");
        EXPECT_EQ(Field(songs, 157, slot, 106), "Wall Live, The");
    }

    std::string report;
    EXPECT_EQ(CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' check", &report), 0) << report;
    std::string csv;
    ASSERT_EQ(CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' export albums", &csv), 0);
    EXPECT_NE(csv.find("\"Wall Live, The\",Pink Floyd,Harvest"), std::string::npos) << csv;
}

}  // namespace
