// The reports in the real program in a real terminal: a song list on the
// screen paged with "+" and closed with Esc, an album detail into a file
// (the same bytes as cadenzo-tool writes), and an album list printed through
// CADENZO_LPT1 redirected to a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 30000;

std::string BinPath(const std::string& name) {
    const char* dir = std::getenv("CADENZO_BIN_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

int CommandRun(const fs::path& dir, const std::string& command, std::string* out = nullptr) {
    const std::string line = "cd '" + dir.string() + "' && " + command;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    const int status = pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReportsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
        std::string pattern = (fs::temp_directory_path() / "cadenzo-e2e-reports-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        const std::string tool = "'" + BinPath("cadenzo-tool") + "'";
        ASSERT_EQ(CommandRun(dir, tool + " create"), 0);
        {
            std::ofstream songs(dir / "songs.csv");
            songs << "name,artist,album\n";
            for (int i = 1; i <= 250; ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "Song %04d", i);
                songs << name << ",Artist," << (i <= 2 ? "Blue Road" : "Other") << "\n";
            }
        }
        std::ofstream(dir / "albums.csv")
            << "name,artist,label,release_date,category,media,comment1,comment2,comment3\n"
               "Blue Road,The Owls,,9/26/69,,,A fine record,,\n"
               "Other,Someone,,,,,,,\n";
        ASSERT_EQ(CommandRun(dir, tool + " import songs songs.csv --bulk >/dev/null"), 0);
        ASSERT_EQ(CommandRun(dir, tool + " import albums albums.csv --bulk >/dev/null"), 0);
    }
    void TearDown() override {
        if (session && session->Started() && !session->Ended()) {
            session->Keys({"F10"});
            session->WaitEnded(kWaitMs);
        }
        session.reset();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void Start() {
        e2e::TmuxSession::Options options;
        options.directory = dir.string();
        options.environment = {{"CADENZO_LPT1", (dir / "printer.out").string()}};
        session = std::make_unique<e2e::TmuxSession>(std::vector<std::string>{BinPath("cadenzo")},
                                                     options);
        ASSERT_TRUE(session->Started());
        ASSERT_TRUE(session->WaitFor("Creating New Configuration File", kWaitMs))
            << session->ScreenText();
        session->Keys({"Enter"});
        ASSERT_TRUE(session->WaitGone("Creating New Configuration File", kWaitMs));
        ASSERT_TRUE(session->WaitFor("F10 Exit", kWaitMs)) << session->ScreenText();
    }
    void Quit() {
        session->Keys({"F10"});
        ASSERT_TRUE(session->WaitEnded(kWaitMs)) << session->ScreenText();
        EXPECT_EQ(session->ExitStatus(), 0);
        session.reset();
    }
    // Reports menu, entry, and the device (0 screen, 1 printer, 2 file).
    void Report(const std::string& entry, int device) {
        auto& s = *session;
        s.Keys({"M-r"});
        ASSERT_TRUE(s.WaitFor("Album Detail", kWaitMs)) << s.ScreenText();
        s.Type(entry);
        ASSERT_TRUE(s.WaitFor("Select output device", kWaitMs)) << s.ScreenText();
        for (int i = 0; i < device; ++i) s.Keys({"Down"});
        s.Keys({"M-o"});
    }
    bool PageFilesLeft() const {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("TEMP.", 0) == 0) return true;
        return false;
    }

    fs::path dir;
    std::unique_ptr<e2e::TmuxSession> session;
};

TEST_F(ReportsEndToEnd, ASongListOnTheScreenPagedAndClosed) {
    Start();
    auto& s = *session;
    Report("1", 0);
    ASSERT_TRUE(s.WaitFor("Song Report", kWaitMs)) << s.ScreenText();
    ASSERT_TRUE(s.WaitFor("Song 0001", kWaitMs)) << s.ScreenText();
    EXPECT_TRUE(fs::exists(dir / "TEMP.2"));
    s.Type("+");
    ASSERT_TRUE(s.WaitFor("Song 0200", kWaitMs)) << s.ScreenText();
    EXPECT_FALSE(s.ScreenText().find("Song 0001") != std::string::npos);
    s.Keys({"Escape"});
    ASSERT_TRUE(s.WaitGone("Song Report", kWaitMs)) << s.ScreenText();
    EXPECT_FALSE(PageFilesLeft());
    // The Reports menu works again.
    Report("1", 0);
    ASSERT_TRUE(s.WaitFor("Song 0001", kWaitMs)) << s.ScreenText();
    Quit();
    EXPECT_FALSE(PageFilesLeft()) << "the program's end erases the open window's pages";
}

TEST_F(ReportsEndToEnd, AnAlbumDetailIntoAFileAsTheToolWritesIt) {
    Start();
    auto& s = *session;
    Report("3", 2);
    ASSERT_TRUE(s.WaitFor("Save Report as", kWaitMs)) << s.ScreenText();
    s.Type((dir / "detail.rpt").string());
    s.Keys({"Enter"});
    ASSERT_TRUE(s.WaitGone("Save Report as", kWaitMs)) << s.ScreenText();
    Quit();

    const std::string written = FileText(dir / "detail.rpt");
    EXPECT_EQ(written.substr(0, 48), "Album Name: Blue Road\r\n    Artist: Owls, The\r\n\r\n");
    EXPECT_NE(written.find("Songs on album\r\n\r\nSong 0001\r\nSong 0002\r\n"), std::string::npos);
    std::string tool;
    ASSERT_EQ(CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' report detail --cp437", &tool), 0);
    EXPECT_EQ(tool, written);
    EXPECT_FALSE(PageFilesLeft());
}

TEST_F(ReportsEndToEnd, AnAlbumListPrintedThroughARedirectedDevice) {
    Start();
    Report("2", 1);
    const fs::path printer = dir / "printer.out";
    const std::string end = "\x0c\r\n\x1b@\r\n";
    for (int i = 0; i < 300; ++i) {
        const std::string text = FileText(printer);
        if (text.size() >= end.size() && text.substr(text.size() - end.size()) == end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Quit();
    EXPECT_EQ(FileText(printer),
              "\x1bg\r\nAlbum List Report\r\nPage 1\r\n\r\n\r\n"
              "Blue Road" +
                  std::string(41, ' ') + "\r\n" + "Owls, The" + std::string(41, ' ') + "\r\n\r\n" +
                  "Other" + std::string(45, ' ') + "\r\n" + "Someone" + std::string(43, ' ') +
                  "\r\n\r\n" + end);
    EXPECT_FALSE(PageFilesLeft());
}

}  // namespace
