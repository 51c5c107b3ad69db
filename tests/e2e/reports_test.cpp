// The reports in the real program in a real terminal: a song list on the
// screen paged with "+" and closed with Esc, an album detail into a file
// (the same bytes as cadenzo-tool writes), and an album list printed through
// CADENZO_LPT1 redirected to a file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/support/program_test.h"

namespace {

namespace fs = std::filesystem;

using e2e::FileText;
using e2e::kWaitMs;

// The fixture fills a fresh catalogue through the tool before the program starts, so each test
// begins with the same 250 songs and two albums. Start and Report then bring the program to the
// point where a report is being made.
class ReportsEndToEnd : public e2e::ProgramTest {
  protected:
    ReportsEndToEnd() : ProgramTest("reports") {}
    void SetUp() override {
        ProgramTest::SetUp();
        // A skip or a failed assertion in the base SetUp only returns from that function, so it
        // has to be asked for here. Without this, the tool would run with no directory made.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(Tool("create"), 0);
        {
            // The inner block closes the stream, so the rows are on disk before the import reads
            // them.
            std::ofstream songs(dir / "songs.csv");
            songs << "name,artist,album\n";
            for (int i = 1; i <= 250; ++i) {
                char name[16];
                // Four digits with leading zeros make name order the same as number order, which
                // the paging tests count on.
                std::snprintf(name, sizeof name, "Song %04d", i);
                // Songs 0001 and 0002 go to Blue Road and the other 248 to Other, so the album
                // detail has a short song list to compare.
                songs << name << ",Artist," << (i <= 2 ? "Blue Road" : "Other") << "\n";
            }
        }
        // The unnamed stream is destroyed at the end of the statement, which writes the file out
        // before the import.
        std::ofstream(dir / "albums.csv")
            << "name,artist,label,release_date,category,media,comment1,comment2,comment3\n"
               "Blue Road,The Owls,,9/26/69,,,A fine record,,\n"
               "Other,Someone,,,,,,,\n";
        ASSERT_EQ(Tool("import songs songs.csv --bulk >/dev/null"), 0);
        ASSERT_EQ(Tool("import albums albums.csv --bulk >/dev/null"), 0);
    }
    // The first start, with the printer LPT1 redirected to printer.out.
    void Start() {
        // The directory stays empty in the options, so Launch fills in the test's own.
        e2e::TmuxSession::Options options;
        options.environment = {{"CADENZO_LPT1", (dir / "printer.out").string()}};
        ASSERT_NO_FATAL_FAILURE(Launch(options));
        ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
        ASSERT_TRUE(session->WaitFor("F10 Exit", kWaitMs)) << session->ScreenText();
    }
    // Reports menu, entry, and the device (0 screen, 1 printer, 2 file).
    void Report(const std::string& entry, int device) {
        auto& s = *session;
        s.Keys({"M-r"});
        // The entry's key is typed only once the menu shows, otherwise it could reach the desktop
        // instead.
        ASSERT_TRUE(s.WaitFor("Album Detail", kWaitMs)) << s.ScreenText();
        s.Type(entry);
        ASSERT_TRUE(s.WaitFor("Select output device", kWaitMs)) << s.ScreenText();
        // The choice starts on the screen, so the number of Down presses is the device number:
        // none for the screen, two for a file.
        for (int i = 0; i < device; ++i) s.Keys({"Down"});
        s.Keys({"M-o"});
    }
    bool PageFilesLeft() const {
        // Only names that begin with TEMP. count, so TEMP.2 is a page file while songs.csv is not.
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("TEMP.", 0) == 0) return true;
        return false;
    }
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
    // The window must be gone before the directory is searched, since its page files exist while
    // it is open.
    ASSERT_TRUE(s.WaitGone("Song Report", kWaitMs)) << s.ScreenText();
    EXPECT_FALSE(PageFilesLeft());
    // The Reports menu works again.
    Report("1", 0);
    ASSERT_TRUE(s.WaitFor("Song 0001", kWaitMs)) << s.ScreenText();
    Quit();
    EXPECT_FALSE(PageFilesLeft()) << "the program's end erases the open window's pages";
}

// The numeric keypad's + and - page as the main keyboard's do, whatever the
// terminal sends for them in its keypad mode; they open no menu.
TEST_F(ReportsEndToEnd, TheKeypadsPlusAndMinusPageTheReport) {
    Start();
    auto& s = *session;
    Report("1", 0);
    ASSERT_TRUE(s.WaitFor("Song 0001", kWaitMs)) << s.ScreenText();
    s.Keys({"KP+"});
    ASSERT_TRUE(s.WaitFor("Song 0200", kWaitMs)) << s.ScreenText();
    s.Keys({"KP-"});
    ASSERT_TRUE(s.WaitFor("Song 0001", kWaitMs)) << s.ScreenText();
    // Both page turns have shown by now, so the two keypad keys have been handled before the
    // screen is searched for menu texts.
    EXPECT_EQ(s.ScreenText().find("Printer Setup"), std::string::npos) << s.ScreenText();
    EXPECT_EQ(s.ScreenText().find("Colors"), std::string::npos) << s.ScreenText();
    Quit();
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
    // The 48 bytes are two lines of 23, each a 12 character label, a 9 character name and CR LF,
    // and then an empty line of 2.
    EXPECT_EQ(written.substr(0, 48), "Album Name: Blue Road\r\n    Artist: Owls, The\r\n\r\n");
    EXPECT_NE(written.find("Songs on album\r\n\r\nSong 0001\r\nSong 0002\r\n"), std::string::npos);
    std::string tool;
    ASSERT_EQ(Tool("report detail --cp437", &tool), 0);
    // The comparison is byte for byte, so line ends and character codes must agree as well as the
    // words.
    EXPECT_EQ(tool, written);
    EXPECT_FALSE(PageFilesLeft());
}

TEST_F(ReportsEndToEnd, AnAlbumListPrintedThroughARedirectedDevice) {
    Start();
    Report("2", 1);
    const fs::path printer = dir / "printer.out";
    // The seven bytes that close the print job: form feed, CR LF, ESC @, CR LF. Seeing them at the
    // end of the file means that the whole report has arrived.
    const std::string end = "\x0c\r\n\x1b@\r\n";
    // The file is polled instead of the screen, 300 times at 100 ms, so for about 30 seconds. A
    // missing file reads as empty, and the size test keeps the subtraction from wrapping around.
    // When time runs out the loop simply ends, and the comparison below reports what was printed.
    for (int i = 0; i < 300; ++i) {
        const std::string text = FileText(printer);
        if (text.size() >= end.size() && text.substr(text.size() - end.size()) == end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Quit();
    // Each name is padded with spaces to 50 columns: 9 + 41 for Blue Road and for Owls, The, 5 +
    // 45 for Other, 7 + 43 for Someone.
    EXPECT_EQ(FileText(printer),
              "\x1bg\r\nAlbum List Report\r\nPage 1\r\n\r\n\r\n"
              "Blue Road" +
                  std::string(41, ' ') + "\r\n" + "Owls, The" + std::string(41, ' ') + "\r\n\r\n" +
                  "Other" + std::string(45, ' ') + "\r\n" + "Someone" + std::string(43, ' ') +
                  "\r\n\r\n" + end);
    EXPECT_FALSE(PageFilesLeft());
}

}  // namespace
