// The report commands inside the real application on the headless screen:
// the Output Device dialog, screen, file and printer output, the report
// commands disabled while a report lasts, and the failures on the way.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "app/app_commands.h"
#include "app/termination_signals.h"
#include "platform/terminal/key_codes.h"
#include "reports/text/report_layouts.h"
#include "reports/windows/output_device_dialog.h"
#include "reports/windows/report_window.h"
#include "settings/config_layout.h"
#include "settings/printer_config.h"
#include "tests/app/support/app_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "tests/reports/support/catalog_fill.h"
#include "tests/settings/support/control_layout.h"
#include "ui/desktop.h"

namespace {

namespace fs = std::filesystem;
using reporttest::Album;
using reporttest::CatalogCreate;
using reporttest::NumberedSongs;

// Tests compare the whole list of tones with a single one of these, so a second beep fails as
// surely as none.
constexpr platform::RecordedTone beep{220, 200};
const std::string esc = "\x1b";

// Keys and Step checks are lined up first and take effect in that order once AppRun runs the
// program. Checks of an open dialog must therefore sit inside a Step, while those on finished
// files can follow AppRun.
class ReportJobTest : public apptest::AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        // A redirection inherited from the environment would send printed reports elsewhere, so
        // each test starts without one and sets its own.
        for (const char* v : {"CADENZO_LPT1", "CADENZO_COM2"}) unsetenv(v);
        ConfigWrite();
    }
    void TearDown() override {
        AppFixture::TearDown();
        // Cleared after the application is gone, so that the next test in this process does not
        // inherit the redirection.
        for (const char* v : {"CADENZO_LPT1", "CADENZO_COM2"}) unsetenv(v);
    }
    // Reports menu, entry 1, 2 or 3, then the device: 0 screen, 1 printer, 2 file.
    void Report(char entry, int device) {
        Key(keys::Alt('r'));
        terminal.KeyPush(static_cast<std::uint8_t>(entry), static_cast<std::uint8_t>(entry));
        for (int i = 0; i < device; ++i) Key(keys::down);
        Key(keys::Alt('o'));
    }
    void Char(char c) {
        terminal.KeyPush(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
    }
    std::string FileText(const std::string& name) const {
        const auto bytes = FileBytes(name);
        return {bytes.begin(), bytes.end()};
    }
    int LineCount(const std::string& name) const {
        return static_cast<int>(reporttest::CrLfLines(FileText(name)).size());
    }
    // Not the opposite of ReportsDisabled(): when only some of the three commands are enabled both
    // return false, so a half-done switch fails whichever is expected.
    bool ReportsEnabled() const {
        return app->CommandIsEnabled(205) && app->CommandIsEnabled(206) &&
               app->CommandIsEnabled(207);
    }
    bool ReportsDisabled() const {
        return !app->CommandIsEnabled(205) && !app->CommandIsEnabled(206) &&
               !app->CommandIsEnabled(207);
    }
    // A screen or printer report goes through page files TEMP.1, TEMP.2 and so on; matching the
    // prefix finds a leftover page of any number.
    bool NoPageFiles() const {
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().rfind("TEMP.", 0) == 0) return false;
        return true;
    }
    std::string Printer() { return (dir / "printer.out").string(); }
};

TEST_F(ReportJobTest, TheOutputDeviceDialog) {
    CatalogCreate({}, {});
    // The keys are sent singly because Report() would also press OK and close the dialog before it
    // could be examined.
    Key(keys::Alt('r'));
    Char('1');
    Step([&] {
        auto* dialog = dynamic_cast<ui::Dialog*>(app->ModalTop());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title, "Output Device");
        EXPECT_EQ(dialog->Size(), (ui::Point{29, 14}));
        EXPECT_EQ(dialog->flags, 0);
        EXPECT_EQ(dialog->helpContext, 37);
        EXPECT_EQ(settingstest::ControlLayout(*dialog),
                  (std::vector<std::string>{"text '\x03 Select output device' (1,2)-(28,12)",
                                            "radio Screen|Printer|File (7,5)-(22,8)",
                                            "button ~O~K (3,10)-(13,12)",
                                            "button ~C~ancel (16,10)-(26,12)"}))
            << "the text fills the dialog but a column and two rows; the buttons centred";
        EXPECT_TRUE(Shows("Select output device"));
        EXPECT_TRUE(Shows("(\x07) Screen"));
        EXPECT_TRUE(Shows("( ) Printer"));
        EXPECT_TRUE(Shows("( ) File"));
        EXPECT_TRUE(ReportsEnabled()) << "nothing is disabled before the output is open";
    });
    Key(keys::enter);  // no default button: Enter does not choose
    Step([&] { EXPECT_NE(dynamic_cast<ui::Dialog*>(app->ModalTop()), nullptr); });
    Key(keys::esc);
    Step([&] {
        EXPECT_EQ(app->ModalTop(), nullptr);
        EXPECT_TRUE(NoPageFiles());
    });
    // F10 ends the program, which lets AppRun return.
    Key(keys::F(10));
    AppRun();
}

TEST_F(ReportJobTest, ASongListOnTheScreenIsPagedAndGoneWhenClosed) {
    CatalogCreate(NumberedSongs(450), {});
    Report('1', 0);
    Step([&] {
        // One line per song and 199 lines per full page: 199 + 199 + 52 = 450.
        EXPECT_EQ(LineCount("TEMP.1"), 199);
        EXPECT_EQ(LineCount("TEMP.2"), 199);
        EXPECT_EQ(LineCount("TEMP.3"), 52);
        EXPECT_TRUE(ReportsDisabled());
        EXPECT_TRUE(Shows("Song Report"));
        EXPECT_TRUE(Shows("Song 0001"));
    });
    // Two steps forward reach the third page, whose first song is number 2 * 199 + 1 = 399.
    Char('+');
    Char('+');
    Step([&] {
        EXPECT_TRUE(Shows("Song 0399"));
        EXPECT_TRUE(terminal.Tones().empty());
    });
    // There is no fourth page: the window beeps and stays where it is.
    Char('+');
    Step([&] {
        EXPECT_EQ(terminal.Tones(), (std::vector{beep}));
        EXPECT_TRUE(Shows("Song 0399"));
    });
    Key(keys::esc);
    Step([&] {
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
        EXPECT_TRUE(app->DesktopGet()->Windows().empty());
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(ReportJobTest, WhileTheWindowIsOpenTheReportsStayDisabledAndTheProgramEndErasesItsPages) {
    // An album is stored so that entry 2 would have something to report if it were wrongly
    // enabled.
    CatalogCreate(NumberedSongs(3), {Album("A", "B")});
    Report('1', 0);
    Key(keys::Alt('r'));
    Char('2');  // a disabled entry: nothing opens
    // Closes the menu that the disabled entry left open. The report window behind it stays, as the
    // next step checks.
    Key(keys::esc);
    Step([&] {
        EXPECT_EQ(app->DesktopGet()->Windows().size(), 1u);
        EXPECT_TRUE(FileExists("TEMP.1"));
    });
    Key(keys::F(10));
    AppRun();
    // The window was still open at F10, so its pages can go only with the program's shutdown; the
    // check waits until the application is destroyed.
    AppDestroy();
    EXPECT_TRUE(NoPageFiles());
}

TEST_F(ReportJobTest, AnEmptyTableIsToldAndLeavesNothingBehind) {
    CatalogCreate({}, {});
    Report('1', 0);
    Step([&] {
        EXPECT_TRUE(Shows("No Songs in file"));
        EXPECT_EQ(terminal.Tones(), (std::vector{beep}));
    });
    Key(keys::enter);
    // The printer is chosen this time; the empty table is told all the same, with no question
    // about the device.
    Report('3', 1);
    Step([&] { EXPECT_TRUE(Shows("No Albums in file")); });
    Key(keys::enter);
    Step([&] {
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
        EXPECT_TRUE(app->DesktopGet()->Windows().empty());
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(ReportJobTest, AnAlbumDetailGoesIntoTheFileChosenReplacingItWithoutAsking) {
    // The song belongs to the album through its third field, which equals the album's name; that
    // is how it gets under "Songs on album".
    CatalogCreate({MakeSong("Night", "Owls", "Blue Road")},
                  {Album("Blue Road", "Owls", "9/26/69")});
    std::ofstream(dir / "detail.rpt") << "an older report";
    Report('3', 2);
    Step([&] { EXPECT_TRUE(Shows("Save Report as")); });
    Text((dir / "detail.rpt").string());
    Key(keys::enter);
    Step([&] {
        EXPECT_EQ(app->ModalTop(), nullptr) << "no question asked";
        EXPECT_TRUE(ReportsEnabled());
        EXPECT_TRUE(NoPageFiles());
    });
    Key(keys::F(10));
    AppRun();
    // A report file holds the bare lines, without the headings, form feeds or printer codes of a
    // printed one. The last line is itself a line feed, hence "\n\r\n" at the end, and an album
    // without comments has no "Comments:" part.
    EXPECT_EQ(FileText("detail.rpt"),
              "Album Name: Blue Road\r\n    Artist: Owls\r\n\r\n   Released: 9/26/69\r\n\r\n"
              "Songs on album\r\n\r\nNight\r\n\r\n\r\n\r\n\n\r\n");
}

TEST_F(ReportJobTest, TheFullNameIsKeptHoweverLong) {
    CatalogCreate(NumberedSongs(1), {});
    // The name typed is 60 + 9 = 69 characters long and passes 79 only with the directory in
    // front. The ASSERT below makes sure that it does on this machine.
    const std::string folder(60, 'f');
    fs::create_directory(dir / folder);
    ASSERT_GT((dir / folder / "list.rpt").string().size(), 79u);
    Report('1', 2);
    Text(folder + "/list.rpt");
    Key(keys::enter);
    Key(keys::F(10));
    AppRun();
    EXPECT_EQ(FileText(folder + "/list.rpt").substr(0, 9), "Song 0001");
}

// The file dialog's own complaint about a missing folder is seen, not hidden
// behind the dialog, and the dialog stays for another name.
TEST_F(ReportJobTest, AFolderThatIsMissingIsToldOverTheFileDialog) {
    CatalogCreate(NumberedSongs(1), {});
    Report('1', 2);
    Text((dir / "missing" / "list.rpt").string());
    Key(keys::enter);
    Step([&] { EXPECT_TRUE(Shows("Invalid drive or directory")); });
    // Enter closes only the message. Esc further down is what gives up the file dialog.
    Key(keys::enter);
    Step([&] {
        EXPECT_TRUE(Shows("Save Report as"));
        EXPECT_FALSE(Shows("Invalid drive or directory"));
    });
    Key(keys::esc);
    Step([&] {
        EXPECT_EQ(app->ModalTop(), nullptr);
        EXPECT_TRUE(ReportsEnabled());
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

// A disk that fills up while the report is written: the old file stays.
TEST_F(ReportJobTest, AFullDiskStopsAFileReportAndKeepsTheOldFile) {
    CatalogCreate(NumberedSongs(450), {});
    std::ofstream(dir / "big.rpt") << "old";
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the size limit raises SIGXFSZ, which by default ends the process. When it is
    // ignored the write fails with an error instead, as on a full disk.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    Report('1', 2);
    Text((dir / "big.rpt").string());
    // Lowered only after the name is typed, so that just the report meets the limit. Only the soft
    // limit changes, because a lowered hard limit could not be raised again without privileges.
    Step([&] {
        rlimit small = saved;
        small.rlim_cur = 20000;
        setrlimit(RLIMIT_FSIZE, &small);
    });
    Key(keys::enter);
    Step([&] {
        // The limit holds for the whole process, so it is lifted before anything else is written,
        // the test's own output included.
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(Shows("Error Writing Report File"));
    });
    Key(keys::enter);
    Step([&] { EXPECT_TRUE(ReportsEnabled()); });
    Key(keys::F(10));
    AppRun();
    signal(SIGXFSZ, previous);
    EXPECT_EQ(FileText("big.rpt"), "old");
    size_t entries = 0;
    // The prefix also matches a temporary file named after the report with something added.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("big.rpt", 0) == 0) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";
}

TEST_F(ReportJobTest, AFullDiskStopsAScreenReportWhichShowsWhatWasWritten) {
    CatalogCreate(NumberedSongs(450), {});
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    Step([&] {
        rlimit small = saved;
        // A song's line is 60 + 60 + 50 columns and CR LF, 172 bytes, so 100 songs fit. The limit
        // applies to each file, and is thus met within the first page of 199.
        small.rlim_cur = 100 * 172;
        setrlimit(RLIMIT_FSIZE, &small);
    });
    // The limit is already set here because page files are written as soon as OK is pressed; no
    // file name has to be typed first.
    Report('1', 0);
    Step([&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_TRUE(Shows("Error Writing Report File"));
    });
    Key(keys::enter);
    // The window opens only after the message is answered. From then on it is an ordinary report
    // window and keeps the report commands disabled until it is closed.
    Step([&] {
        EXPECT_TRUE(Shows("Song Report"));
        EXPECT_TRUE(Shows("Song 0001"));
        EXPECT_TRUE(ReportsDisabled());
    });
    Key(keys::esc);
    Step([&] {
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
    });
    Key(keys::F(10));
    AppRun();
    signal(SIGXFSZ, previous);
}

TEST_F(ReportJobTest, TheCatalogueFilesAreNeverAReportFile) {
    CatalogCreate(NumberedSongs(2), {});
    const auto before = FileBytes("SONG.DAT");
    Report('1', 2);
    // Lower case on purpose: a case-sensitive file system would take this for a new file, yet it
    // must be refused as the song table's name.
    Text("song.dat");
    Key(keys::enter);
    Step([&] {
        EXPECT_TRUE(Shows("Error Creating Report File"));
        EXPECT_EQ(terminal.Tones(), (std::vector{beep}));
    });
    Key(keys::enter);
    Step([&] { EXPECT_TRUE(ReportsEnabled()); });
    Key(keys::F(10));
    AppRun();
    // The application is destroyed before the comparison, so that anything written to the table
    // during shutdown would show as well.
    AppDestroy();
    EXPECT_EQ(FileBytes("SONG.DAT"), before);
}

TEST_F(ReportJobTest, ATableThatCannotBeReadStopsTheReportAndKeepsTheOldFile) {
    CatalogCreate(NumberedSongs(5), {});
    std::ofstream(dir / "songs.rpt") << "old";
    // Optional, so that the injector can be created in one Step and removed in another; file calls
    // outside that span behave normally.
    std::optional<FaultInjector> faults;
    Report('1', 2);
    Text((dir / "songs.rpt").string());
    Step([&] {
        // Armed right before Enter, so the reads that opened the catalogue and the dialogs are not
        // hit and the first one to fail belongs to the report.
        faults.emplace();
        faults->FailFrom(FileCall::read, 1, EIO);
    });
    Key(keys::enter);
    Step([&] {
        // Shows that the message comes from the injected error and not from some other failure.
        EXPECT_TRUE(faults->Fired());
        EXPECT_TRUE(Shows("Error Reading Song Table"));
        faults.reset();
    });
    Key(keys::enter);
    Step([&] { EXPECT_TRUE(ReportsEnabled()); });
    Key(keys::F(10));
    AppRun();
    EXPECT_EQ(FileText("songs.rpt"), "old");
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("songs.rpt", 0) == 0) ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left";
}

// A screen report that could read no record at all opens no empty window.
TEST_F(ReportJobTest, AScreenReportThatReadNothingOpensNoWindow) {
    CatalogCreate(NumberedSongs(5), {});
    std::optional<FaultInjector> faults;
    // Report() would press OK at once; sending the keys singly leaves room to arm the fault
    // between the opening of the dialog and Alt+O.
    Key(keys::Alt('r'));
    Char('1');
    Step([&] {
        faults.emplace();
        faults->FailFrom(FileCall::read, 1, EIO);
    });
    Key(keys::Alt('o'));
    Step([&] {
        EXPECT_TRUE(faults->Fired());
        EXPECT_TRUE(Shows("Error Reading Song Table"));
        faults.reset();
    });
    Key(keys::enter);
    Step([&] {
        EXPECT_TRUE(app->DesktopGet()->Windows().empty());
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(ReportJobTest, APrintedSongListGoesToTheRedirectedDevice) {
    setenv("CADENZO_LPT1", Printer().c_str(), 1);
    // Stored in the reverse of the expected order. By byte value "Zoo" would come before "abba",
    // so the printed order also shows that case is ignored in sorting.
    CatalogCreate({MakeSong("Zoo", "Band", "y"), MakeSong("abba", "ABBA", "x")}, {});
    Report('1', 1);
    Step([&] {
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
        EXPECT_FALSE(Shows("Printing...please wait"));
    });
    Key(keys::F(10));
    AppRun();
    const std::string pad10(10, ' ');
    // Without a landscape code each song takes three lines of 50 columns and a blank one: "abba"
    // and 46 spaces, "ABBA" and 46, "x" and 49.
    EXPECT_EQ(FileText("printer.out"),
              esc + "g\r\nSong List Report\r\nPage 1\r\n\r\n\r\n" +  //
                  "abba" + std::string(46, ' ') + "\r\nABBA" + std::string(46, ' ') + "\r\nx" +
                  std::string(49, ' ') + "\r\n\r\n" +  //
                  "Zoo" + std::string(47, ' ') + "\r\nBand" + std::string(46, ' ') + "\r\ny" +
                  std::string(49, ' ') + "\r\n\r\n" +  //
                  "\x0c\r\n" + esc + "@\r\n");
}

// Each report printed through the redirected device, with the dot-matrix
// codes and with a landscape code: the whole stream, byte for byte. The bold
// code is set to something recognisable and is never sent; text goes out as
// the stored bytes.
TEST_F(ReportJobTest, EveryKindIsPrintedWholeWithAndWithoutALandscapeCode) {
    setenv("CADENZO_LPT1", Printer().c_str(), 1);
    const std::string song = "Caf\x82";  // code page 437, sent as stored
    CatalogCreate({MakeSong(song, "Owls", "Blue Road")},
                  {Album("Blue Road", "Owls", "9/26/69", "Fine")});
    const auto crlf = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        return text;
    };
    // The text must not be longer than the width: the difference is unsigned and would wrap round
    // to a huge count.
    const auto pad = [](const std::string& text, size_t width) {
        return text + std::string(width - text.size(), ' ');
    };
    const std::string ff = "\x0c";
    const std::vector<std::string> detail = {"Album Name: Blue Road",
                                             "    Artist: Owls",
                                             "",
                                             "   Released: 9/26/69",
                                             "",
                                             "Songs on album",
                                             "",
                                             song,
                                             "",
                                             "",
                                             "",
                                             "Comments:",
                                             "",
                                             "Fine",
                                             "",
                                             "",
                                             "\n"};
    // The expected streams differ by kind as well as by codes. The landscape code itself is sent
    // only for the song list, but having one set also keeps the album list's two 60-column fields
    // on one line. The detail has no set-up line in either mode, and only its closing code
    // changes.
    struct Case {
        char entry;
        bool laser;
        std::string printed;
    } cases[] = {
        {'1', false,
         crlf({esc + "g", "Song List Report", "Page 1", "", "", pad(song, 50), pad("Owls", 50),
               pad("Blue Road", 50), "", ff, esc + "@"})},
        {'1', true,
         crlf({esc + "&l1O" + esc + "&k2S", "Song List Report", "Page 1", "", "",
               pad(song, 60) + pad("Owls", 60) + pad("Blue Road", 50), ff, esc + "E"})},
        {'2', false,
         crlf({esc + "g", "Album List Report", "Page 1", "", "", pad("Blue Road", 50),
               pad("Owls", 50), "", ff, esc + "@"})},
        {'2', true,
         crlf({esc + "&k2S", "Album List Report", "Page 1", "", "",
               pad("Blue Road", 60) + pad("Owls", 60), ff, esc + "E"})},
        {'3', false,
         crlf({"Album Detail Report", "Page 1", "", ""}) + crlf(detail) + crlf({ff, esc + "@"})},
        {'3', true,
         crlf({"Album Detail Report", "Page 1", "", ""}) + crlf(detail) + crlf({ff, esc + "E"})},
    };
    for (const Case& c : cases) {
        // The codes are changed inside a Step so that each report gets its own; set directly in
        // the loop, the last case's codes would already stand before the first report ran. The
        // lambdas refer to elements of cases, which outlives AppRun.
        Step([&] {
            // Starts each case without the file, so output of the case before cannot pass for this
            // one. Removing a file that does not exist is no error, as in the first round.
            fs::remove(Printer());
            const bool laser = c.laser;
            PrinterConfig.landscapeCode.Assign(laser ? "&l1O" : "");
            PrinterConfig.boldCode.Assign("BOLD!");
            PrinterConfig.compressedCode.Assign(laser ? "&k2S" : "g");
            PrinterConfig.resetCode.Assign(laser ? "E" : "@");
        });
        Report(c.entry, 1);
        Step([&] {
            EXPECT_EQ(FileText("printer.out"), c.printed) << c.entry << (c.laser ? " laser" : "");
            EXPECT_TRUE(NoPageFiles());
            EXPECT_TRUE(ReportsEnabled());
        });
    }
    Key(keys::F(10));
    AppRun();
}

TEST_F(ReportJobTest, ADeviceThatCannotBeOpenedAsksToRetryOrCancel) {
    // The folder spool does not exist yet, so the device cannot be opened until a later step
    // creates it.
    setenv("CADENZO_LPT1", (dir / "spool" / "printer.out").c_str(), 1);
    CatalogCreate(NumberedSongs(2), {});
    Report('2', 1);  // album list of no album
    Key(keys::enter);
    Report('1', 1);
    Step([&] {
        EXPECT_TRUE(Shows("LPT1 is not ready"));
        // The pages are written before the device is opened, so they are there while the question
        // waits, and both answers have to erase them.
        EXPECT_TRUE(FileExists("TEMP.1"));
        EXPECT_TRUE(ReportsDisabled());
        ui::Window* printing = nullptr;  // the box stays on the desktop behind the question
        for (ui::Window* w : app->DesktopGet()->Windows())
            if (w->title == "Printing") printing = w;
        ASSERT_NE(printing, nullptr);
        EXPECT_EQ(printing->Size(), (ui::Point{39, 9}));
        EXPECT_EQ(printing->flags, 0);
        EXPECT_EQ(settingstest::ControlLayout(*printing),
                  (std::vector<std::string>{"text '\x03 Printing...please wait' (2,4)-(37,5)"}));
    });
    Key(keys::esc);  // cancel
    Step([&] {
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
    });
    Report('1', 1);
    Step([&] {
        EXPECT_TRUE(Shows("LPT1 is not ready"));
        // Created while the question is on the screen, so the retry finds what the first attempt
        // lacked and prints without the report being chosen again.
        fs::create_directory(dir / "spool");
    });
    Key(keys::enter);  // retry
    Step([&] {
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
    });
    Key(keys::F(10));
    AppRun();
    // The last song is looked for, since finding the first would not show that the retry printed
    // everything.
    EXPECT_NE(FileText("spool/printer.out").find("Song 0002"), std::string::npos);
}

TEST_F(ReportJobTest, APrinterOutOfPaperAsksAndCancelEndsThePrinting) {
    // /dev/full can be opened but fails every write with ENOSPC, which the program reports as a
    // printer out of paper.
    setenv("CADENZO_LPT1", "/dev/full", 1);
    CatalogCreate(NumberedSongs(3), {});
    Report('1', 1);
    Step([&] { EXPECT_TRUE(Shows("LPT1 is out of paper")); });
    Key(keys::Alt('c'));
    Step([&] {
        // The user has already answered the question, so cancelling must not bring a second
        // message about the failed write.
        EXPECT_FALSE(Shows("Error Writing"));
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
        EXPECT_TRUE(app->DesktopGet()->Windows().empty()) << "the Printing box is gone";
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(ReportJobTest, APrintingCommandThatStopsReadingIsAFailureNotASignal) {
    // A value that starts with | is a command that reads the printing through a pipe. This one
    // ends without reading, and a write to a pipe without a reader raises SIGPIPE, which by
    // default would end the program.
    setenv("CADENZO_LPT1", "|exec true", 1);
    // Each song prints as 3 * 52 + 2 = 158 bytes, so 450 make 71100, beyond the 65536 a Linux pipe
    // holds by default. A shorter report could vanish into the pipe without any failed write.
    CatalogCreate(NumberedSongs(450), {});  // more than a pipe holds
    Report('1', 1);
    Step([&] { EXPECT_TRUE(Shows("Error Writing to LPT1")); });
    Key(keys::enter);
    Step([&] {
        EXPECT_TRUE(NoPageFiles());
        EXPECT_TRUE(ReportsEnabled());
    });
    Key(keys::F(10));
    AppRun();
}

// A printing command that reads nothing holds the printing in a write; a
// SIGTERM then ends the printing, tells the command to end and lets the
// program shut down, instead of waiting for the command.
TEST_F(ReportJobTest, ASigtermEndsAPrintingThatTheCommandHoldsUp) {
    TerminationSignalsInstall();
    // Drops a signal noted earlier, which would end the program before the printing starts.
    TerminationSignalClear();
    // The shell runs a trap only after a foreground command has ended, but wait is interrupted at
    // once, so the sleep is put in the background. The file ready tells that the trap is set;
    // stopped tells that it ran.
    setenv("CADENZO_LPT1",
           "|trap 'kill $!; echo > stopped; exit 1' TERM; echo > ready; sleep 5 & wait", 1);
    CatalogCreate(NumberedSongs(450), {});  // more than a pipe holds
    std::atomic<bool> done{false};
    // The signal must go to this very thread: one sent to the process could be delivered to the
    // signaller and would leave the blocked write undisturbed.
    const pthread_t program = pthread_self();
    std::thread signaller([&] {
        // Waits at most 500 * 10 ms = 5 s for the command to start, so a command that never does
        // cannot hang the test.
        for (int i = 0; i < 500 && !done && !fs::exists(dir / "ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Gives the printing time to fill the pipe and block in its write.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Sent again and again, because a signal that arrives just before the write blocks does
        // not interrupt it.
        while (!done) {
            pthread_kill(program, SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // No F10 follows: the signal alone has to bring AppRun to its end.
    Report('1', 1);
    AppRun();
    // Must come before the join, as the signaller loops until it sees this. The default handling
    // returns only after the join, since a late SIGTERM would then end the test program.
    done = true;
    signaller.join();
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    TerminationSignalClear();
    EXPECT_TRUE(fs::exists(dir / "stopped")) << "the command was told to end";
    EXPECT_TRUE(NoPageFiles());
    EXPECT_FALSE(Shows("Error Writing"));
}

// A FIFO chosen as the report file waits in its open for a reader; a SIGTERM
// ends that wait without a message and the program shuts down.
TEST_F(ReportJobTest, ASigtermEndsTheWaitForTheReaderOfAFifo) {
    TerminationSignalsInstall();
    TerminationSignalClear();
    CatalogCreate(NumberedSongs(3), {});
    const std::string fifo = (dir / "fifo.rpt").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false}, readerNeeded{false};
    const pthread_t program = pthread_self();
    std::thread signaller;
    Report('1', 2);
    Text(fifo);
    // The thread starts only when the name has been typed, so its 200 ms run from just before
    // Enter and the first signal should find the program waiting in the open.
    Step([&] {
        signaller = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (int i = 0; !done; ++i) {
                pthread_kill(program, SIGTERM);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Reached after about 150 * 20 ms = 3 s. Opening the FIFO for reading releases the
                // waiting writer, so a program that ignores the signal makes the test fail instead
                // of hanging it.
                if (i == 150 && !done) {
                    // Still waiting: a reader lets the report go on.
                    readerNeeded = true;
                    std::ifstream drain(fifo);
                    // Reads until the writer closes, so that the report can be written to its end
                    // without losing its reader.
                    std::string rest((std::istreambuf_iterator<char>(drain)), {});
                }
            }
        });
    });
    Key(keys::enter);
    AppRun();
    done = true;
    signaller.join();
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    TerminationSignalClear();
    EXPECT_FALSE(readerNeeded) << "the open waited on after the SIGTERM";
    EXPECT_FALSE(Shows("Error Creating Report File"));
}

TEST_F(ReportJobTest, PrinterSetupChoosesTheDeviceAndTheCodesAndSaveOptionsKeepsThem) {
    setenv("CADENZO_COM2", (dir / "com2.out").c_str(), 1);
    CatalogCreate({MakeSong("Only", "One", "Album")}, {});
    MenuChoose(cmPrinterSetup);
    for (int i = 0; i < 3; ++i) Key(keys::down);  // COM2
    Key(keys::tab);
    Key(keys::space);  // Laser
    Key(keys::Alt('o'));
    // Saves the settings to the file but does not restart the program; the report that follows has
    // to use the new device and codes in the same run.
    MenuChoose(cmSaveOptions);
    Report('1', 1);
    Key(keys::F(10));
    AppRun();

    const auto config = FileBytes("CADENZO.CFG");
    // Fatal if wrong, because the fixed offsets below would otherwise read past the end of the
    // data.
    ASSERT_EQ(config.size(), kConfigFileSize);
    // Reads a string stored with its length in front: with 4 at offset 138, the text is the four
    // bytes from 139 to 142. The strings below start 11 bytes apart, which leaves room for at most
    // 10 characters in each.
    const auto counted = [&](size_t at) {
        return std::string(config.begin() + static_cast<long>(at) + 1,
                           config.begin() + static_cast<long>(at) + 1 + config[at]);
    };
    EXPECT_EQ(counted(136 + 2), "&l1O");
    EXPECT_EQ(counted(136 + 13), "E");
    EXPECT_EQ(counted(136 + 24), "g");
    EXPECT_EQ(counted(136 + 35), "@");
    EXPECT_EQ(counted(136 + 46), "COM2");

    // The landscape code keeps the song on one line: 4 + 56 and 3 + 57 fill the two 60-column
    // fields, 5 + 45 the last one of 50.
    const std::string song = "Only" + std::string(56, ' ') + "One" + std::string(57, ' ') +
                             "Album" + std::string(45, ' ');
    // Choosing Laser adds only the landscape code here; the compressed code "g" and the reset code
    // "@" are those that were set before.
    EXPECT_EQ(FileText("com2.out"), esc + "&l1O" + esc +
                                        "g\r\nSong List Report\r\nPage 1\r\n\r\n\r\n" + song +
                                        "\r\n\x0c\r\n" + esc + "@\r\n");
}

}  // namespace
