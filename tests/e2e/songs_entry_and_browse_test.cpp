// Songs typed into the real program in a real terminal, found again after a
// restart, walked with Next to the end and one of them removed; the tables
// left on disk hold the other two with their index entries, and the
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

// Every wait on the screen or on the program's end: generous, since all the
// tests of the build may run at once on a small machine.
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

class SongsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        std::string pattern =
            (std::filesystem::temp_directory_path() / "cadenzo-e2e-songs-XXXXXX").string();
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
    // desktop. The first start finds no settings file and tells so; the
    // notice is answered before anything else is typed.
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

    std::filesystem::path dir;
    std::unique_ptr<e2e::TmuxSession> session;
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
    std::ifstream in(dir / "SONG.DAT", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 4u * 157u);
    auto field = [&](int slot, int offset) {
        const char* p = bytes.data() + slot * 157 + offset;
        return std::string(p + 1, size_t(static_cast<unsigned char>(p[0])));
    };
    auto status = [&](int slot) {
        int32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[slot * 157 + i]);
        return v;
    };
    EXPECT_EQ(status(1), 0);
    EXPECT_EQ(field(1, 4), "Yesterday");
    EXPECT_EQ(field(1, 55), "Beatles, The");
    EXPECT_EQ(field(1, 106), "Help!");
    EXPECT_EQ(status(2), 0);
    EXPECT_EQ(field(2, 4), "Angie");
    EXPECT_NE(status(3), 0) << "the removed song's slot is on the free chain";

    std::string report;
    EXPECT_EQ(CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' check", &report), 0) << report;
    // Two songs in use, and two entries in each of the three song indexes.
    std::string info;
    ASSERT_EQ(CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' info", &info), 0) << info;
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
    ASSERT_EQ(CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' export songs", &csv), 0);
    const size_t angie = csv.find("Angie,Rolling Stones,Goats Head Soup");
    const size_t yesterday = csv.find("Yesterday,\"Beatles, The\",Help!");
    EXPECT_NE(angie, std::string::npos) << csv;
    EXPECT_NE(yesterday, std::string::npos) << csv;
    EXPECT_LT(angie, yesterday) << csv;
    EXPECT_EQ(csv.find("Yellow Submarine"), std::string::npos) << csv;
}

}  // namespace
