// The small commands: File Information, Change Screen Size, Save Options,
// Rebuild Databases, the DOS shell, and the shutdown on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "app/app_commands.h"
#include "app/dos_shell.h"
#include "app/termination_signals.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/files/file_services.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/terminal/key_codes.h"
#include "settings/config_layout.h"
#include "tests/app/support/app_fixture.h"
#include "ui/color_dialog.h"
#include "ui/desktop.h"
#include "ui/help_window.h"
#include "ui/palette.h"
#include "ui/static_text.h"
#include "ui/status_line.h"
#include "ui/text_wrap.h"

using apptest::AppFixture;
namespace fs = std::filesystem;

// The program's SIGTERM and SIGHUP handlers for one test, the defaults after.
struct TerminationHandlers {
    TerminationHandlers() { TerminationSignalsInstall(); }
    ~TerminationHandlers() {
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
    }
    TerminationHandlers(const TerminationHandlers&) = delete;
    TerminationHandlers& operator=(const TerminationHandlers&) = delete;
};

class UtilityTest : public AppFixture {
  protected:
    void Command(std::uint16_t command) { MenuChoose(command); }
};

TEST_F(UtilityTest, FileInformationShowsBothCountsInItsOwnPlace) {
    ConfigWrite();
    TablesCreate({{"A", "x", "1"}, {"B", "x", "1"}, {"C", "y", "2"}}, {{"1", "x"}, {"2", "y"}});
    Command(cmFileInfo);
    Step([&] {
        // Desktop 80 by 23 at row 2: left (80 - 50) / 2 + 1 = 16, top (23 - 12) / 2 + 1 = 6.
        const int left = 16, top = 2 + 6;
        EXPECT_EQ(Row(top).substr(left, 49).find("Information") != std::string::npos, true)
            << Screen();
        EXPECT_NE(Row(top).at(left), ' ') << "the frame's corner";
        EXPECT_EQ(Row(top).at(left - 1), Row(top).at(left - 2)) << "nothing of the box left of it";
        EXPECT_NE(Row(top + 10).at(left + 48), Row(top + 11).at(left + 48)) << "11 rows tall";
        auto centredAt = [&](const std::string& text) {
            int col = -1, row = -1;
            EXPECT_TRUE(terminal.TextFind(text, &col, &row)) << text << "\n" << Screen();
            return std::pair{col, row};
        };
        auto heading = centredAt("Current number of records in files:");
        auto songs = centredAt(" Song Database: 3");
        auto albums = centredAt("Album Database: 2");
        EXPECT_EQ(songs.second, heading.second + 2);
        EXPECT_EQ(albums.second, heading.second + 3);
        EXPECT_EQ(songs.first, albums.first) << "equal lengths, centred alike";
        EXPECT_EQ(app->helpContext, 22);
        // The screen cannot tell a leading space from centring; the box's
        // text can: four lines, each marked for centring, the song line with
        // its space.
        auto* box = dynamic_cast<ui::Group*>(app->ModalTop());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Size(), ui::Point(49, 11));
        std::string text;
        for (ui::View* v : box->ZOrder())
            if (auto* st = dynamic_cast<ui::StaticText*>(v)) text = st->TextGet();
        const std::string c(1, ui::CentreMark);
        EXPECT_EQ(text, c + "Current number of records in files:\n" + c + "\n" + c +
                            " Song Database: 3\n" + c + "Album Database: 2");
    });
    Key(keys::enter);
    Step([&] { EXPECT_FALSE(Shows("Album Database")); });
    Key(keys::F(10));
    AppRun();
}

TEST_F(UtilityTest, ChangeScreenSizeTogglesTheFontBitAndAsksTheTerminalForTheRows) {
    ConfigWrite();
    TablesCreate();
    Command(cmScreenSize);
    Step([&] {
        EXPECT_EQ(app->ScreenMode(), 0x0103);
        EXPECT_EQ(app->Size(), ui::Point(80, 50));
        EXPECT_EQ(app->StatusLineGet()->Bounds(), ui::Rect(0, 49, 80, 50));
    });
    Command(cmScreenSize);
    Step([&] {
        EXPECT_EQ(app->ScreenMode(), 0x0003);
        EXPECT_EQ(app->Size(), ui::Point(80, 25));
        EXPECT_EQ(terminal.SizeRequests(), (std::vector<std::pair<int, int>>{{80, 50}, {80, 25}}));
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(UtilityTest, TheConfigurationFileAfterAFirstStartAndAfterASave) {
    TablesCreate();
    Step([&] { EXPECT_TRUE(Shows("Error Opening Configuration File")) << Screen(); });
    Key(keys::enter);
    Step([&] {
        auto bytes = FileBytes("CADENZO.CFG");
        ASSERT_EQ(bytes.size(), 189u);
        EXPECT_EQ(bytes[0], 135);
        const ui::AppPalette& colour = ui::StandardPalette(ui::PaletteMode::colour);
        EXPECT_TRUE(std::equal(colour.begin(), colour.end(), bytes.begin() + 1));
        EXPECT_EQ(bytes[136 + 13], 1);
        EXPECT_EQ(bytes[136 + 14], 'E');
        EXPECT_EQ(bytes[136 + 46], 4);
        EXPECT_EQ(std::string(bytes.begin() + 183, bytes.begin() + 187), "LPT1");
        EXPECT_EQ(bytes[187], 0x03);
        EXPECT_EQ(bytes[188], 0x00);
    });
    Command(cmScreenSize);
    Step([&] { app->PaletteInUse()[0] = 0x4E; });
    Command(cmSaveOptions);
    Step([&] {
        auto bytes = FileBytes("CADENZO.CFG");
        ASSERT_EQ(bytes.size(), 189u);
        EXPECT_EQ(bytes[1], 0x4E);
        EXPECT_EQ(bytes[187], 0x03);
        EXPECT_EQ(bytes[188], 0x01);
        EXPECT_FALSE(FileExists("CADENZO.NEW"));
    });
    Key(keys::F(10));
    AppRun();
    AppDestroy();

    // The next start takes the saved colours and the 50-row screen at once.
    AppCreate();
    EXPECT_EQ(app->PaletteInUse()[0], 0x4E);
    EXPECT_EQ(app->ScreenMode(), 0x0103);
}

TEST_F(UtilityTest, AShortOrForeignConfigurationIsReplacedAfterTheTwoLineErrorBox) {
    TablesCreate();
    std::vector<std::uint8_t> foreign(189, 0x70);
    foreign[0] = 134;
    std::ofstream(dir / "CADENZO.CFG", std::ios::binary)
        .write(reinterpret_cast<const char*>(foreign.data()), 189);
    Step([&] {
        EXPECT_TRUE(Shows("Error Opening Configuration File")) << Screen();
        EXPECT_TRUE(Shows("Creating New Configuration File"));
        EXPECT_TRUE(Shows("Error"));
    });
    Key(keys::enter);
    Step([&] {
        auto bytes = FileBytes("CADENZO.CFG");
        ASSERT_EQ(bytes.size(), 189u);
        EXPECT_EQ(bytes[0], 135);
        EXPECT_EQ(app->PaletteInUse(), ui::StandardPalette(ui::PaletteMode::colour));
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(UtilityTest, RebuildAnsweredNoChangesNothingAndKeepsBothTablesOpen) {
    ConfigWrite();
    TablesCreate({{"A", "x", "1"}}, {});
    Command(cmRebuild);
    Step([&] { EXPECT_TRUE(Shows("Rebuild Song and Album Databases?")); });
    Key(keys::Alt('N'));
    Step([&] {
        EXPECT_TRUE(TableIsOpen(SongTable));
        EXPECT_TRUE(TableIsOpen(AlbumTable));
        EXPECT_EQ(RecordCount(SongTable), 1);
        EXPECT_EQ(app->helpContext, 33);
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(UtilityTest, ARebuildThatCannotReopenATableBeepsAndSaysRebuildFailed) {
    ConfigWrite();
    TablesCreate({{"A", "x", "1"}}, {});
    Command(cmRebuild);
    // The album data file goes away while the question is on screen.
    Step([&] {
        fs::remove(dir / "ALBUM.DAT");
        terminal.TonesClear();
    });
    Key(keys::Alt('Y'));
    Step([&] {
        EXPECT_TRUE(Shows("Rebuild Failed!")) << Screen();
        EXPECT_TRUE(Shows("Information"));
        ASSERT_EQ(terminal.Tones().size(), 1u);
        EXPECT_EQ(terminal.Tones()[0], (platform::RecordedTone{220, 200}));
    });
    Key(keys::enter);
    Step([&] {
        EXPECT_TRUE(TableIsOpen(SongTable));
        EXPECT_EQ(RecordCount(SongTable), 1);
        EXPECT_FALSE(TableIsOpen(AlbumTable));
    });
    Key(keys::F(10));
    AppRun();
}

TEST(DosShell, TheMessageIsTheColouredSentenceWithoutALineEnd) {
    EXPECT_EQ(DosShellMessage(),
              std::string_view("\x1b[33;5;1mType EXIT to return to Cadenzo.\x1b[0m"));
}

TEST_F(UtilityTest, TheDosShellHandsTheTerminalBackAndRunsTheInterpreter) {
    ConfigWrite();
    TablesCreate();
    const fs::path script = dir / "shell.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho ran > \"" << (dir / "marker").string() << "\"\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    const char* keep = std::getenv("COMSPEC");
    std::string kept = keep ? keep : "";
    setenv("COMSPEC", script.c_str(), 1);

    // Standard output goes to a file for the time of the command.
    const fs::path out = dir / "stdout";
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDOUT_FILENO);
    close(fd);

    Command(cmDosShell);
    Step([&] {
        EXPECT_EQ(terminal.SuspendCount(), 1);
        EXPECT_FALSE(terminal.Suspended());
        EXPECT_TRUE(TableIsOpen(SongTable)) << "the tables stay open";
    });
    Key(keys::F(10));
    AppRun();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    if (keep)
        setenv("COMSPEC", kept.c_str(), 1);
    else
        unsetenv("COMSPEC");

    EXPECT_TRUE(FileExists("marker"));
    auto bytes = FileBytes("stdout");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(DosShellMessage()));
}

// SIGTERM with a box open, with a menu open, and on the bare desktop: every
// loop ends by itself and the shutdown closes the tables.
TEST_F(UtilityTest, SigtermEndsEveryLoopAndShutsDownNormally) {
    TerminationHandlers handlers;
    ConfigWrite();
    TablesCreate();
    enum class Situation { box, menu, desktop };
    for (Situation situation : {Situation::box, Situation::menu, Situation::desktop}) {
        SCOPED_TRACE(static_cast<int>(situation));
        TerminationSignalClear();
        if (situation == Situation::box) MenuChoose(cmAbout);
        if (situation == Situation::menu) Key(keys::Alt('O'));
        Step([&] {
            EXPECT_EQ(Shows("Cadenzo v2.0"), situation == Situation::box);
            EXPECT_EQ(Shows("Rebuild Databases"), situation == Situation::menu);
            raise(situation == Situation::menu ? SIGHUP : SIGTERM);
            // The wait for input returns, as the real terminal's does when a
            // signal interrupts it; nothing more is scripted after that.
            terminal.ResizePush(80, 25);
        });
        AppRun();
        EXPECT_TRUE(app->Started());
        EXPECT_TRUE(terminal.ScriptEmpty());
        EXPECT_TRUE(TableIsOpen(SongTable));
        AppDestroy();
        EXPECT_TRUE(OpenTableList().empty());
    }
}

// SIGTERM while a loop runs inside one told to end: a press held on a box's
// button, on a window's button in the main loop, on a scroll arrow, or a
// window being moved by keys. The program still ends, presses nothing on the way
// (the held Save stores no song) and closes the tables.
TEST_F(UtilityTest, SigtermWhileAPressIsHeldOrAWindowIsMovedStillEndsTheProgram) {
    TerminationHandlers handlers;
    ConfigWrite();
    TablesCreate();
    HelpWrite({0});
    enum class Situation { boxButton, windowButton, scrollArrow, windowMove };
    for (Situation situation : {Situation::boxButton, Situation::windowButton,
                                Situation::scrollArrow, Situation::windowMove}) {
        SCOPED_TRACE(static_cast<int>(situation));
        TerminationSignalClear();
        auto terminate = [&] {
            raise(SIGTERM);
            terminal.ResizePush(80, 25);  // the wait returns, as on a signal
        };
        // Holds the left button down at a place, then the signal comes.
        auto pressAndTerminate = [&](ui::Point at) {
            terminal.MousePush(platform::MouseAction::press, at.x, at.y, ui::mouseLeft,
                               ui::mouseLeft);
            terminal.StepPush(terminate);
        };
        switch (situation) {
            case Situation::boxButton:
                MenuChoose(cmAbout);
                break;
            case Situation::windowButton:
            case Situation::windowMove:
                Key(keys::F(2));
                Text("Yesterday");
                break;
            case Situation::scrollArrow:
                Key(keys::F(1));
                break;
        }
        Step([&] {
            int col = -1, row = -1;
            switch (situation) {
                case Situation::boxButton:
                    ASSERT_TRUE(terminal.TextFind("OK", &col, &row)) << Screen();
                    pressAndTerminate({col, row});
                    break;
                case Situation::windowButton:
                    ASSERT_TRUE(terminal.TextFind("Save", &col, &row)) << Screen();
                    pressAndTerminate({col, row});
                    break;
                case Situation::scrollArrow:
                    for (ui::View* v : app->ZOrder()) {
                        if (auto* help = dynamic_cast<ui::HelpWindow*>(v))
                            pressAndTerminate(help->ToGlobal(
                                {help->Size().x - 1, help->Size().y - 2}));  // the down arrow
                    }
                    ASSERT_FALSE(terminal.ScriptEmpty()) << "no help window:\n" << Screen();
                    break;
                case Situation::windowMove: {
                    ASSERT_TRUE(app->songEntryWindow);
                    const int left = app->songEntryWindow->Origin().x;
                    terminal.KeyPush(keys::CtrlF(5));
                    terminal.KeyPush(keys::right);
                    terminal.StepPush([&, left] {
                        EXPECT_EQ(app->songEntryWindow->Origin().x, left + 1) << "moving";
                        terminate();
                    });
                    break;
                }
            }
        });
        AppRun();
        EXPECT_TRUE(app->Started());
        EXPECT_TRUE(terminal.ScriptEmpty());
        ASSERT_TRUE(TableIsOpen(SongTable));
        EXPECT_EQ(RecordCount(SongTable), 0);
        AppDestroy();
        EXPECT_TRUE(OpenTableList().empty());
    }
}

// Modify Colors offers the three groups; a colour changed and cancelled
// leaves the palette as it was, the same change confirmed is in force and on
// the screen at once.
TEST_F(UtilityTest, ModifyColorsCancelledChangesNothingConfirmedRecoloursAtOnce) {
    ConfigWrite();
    TablesCreate();
    ui::AppPalette before{};
    Step([&] { before = app->PaletteInUse(); });
    for (bool confirm : {false, true}) {
        Command(cmColors);
        Step([&] {
            EXPECT_TRUE(Shows("Colors")) << Screen();
            for (const char* group : {"Desktop", "Menus", "Entry Screens"})
                EXPECT_TRUE(Shows(group)) << group;
            EXPECT_EQ(app->helpContext, 34);
        });
        Key(keys::Alt('F'));  // the foreground colours of the desktop's "Color"
        Key(keys::right);
        Key(confirm ? keys::enter : keys::esc);
        Step([&, confirm] {
            EXPECT_FALSE(Shows("Entry Screens"));
            const std::uint8_t desktop = app->PaletteInUse()[0];
            if (!confirm) {
                EXPECT_EQ(app->PaletteInUse(), before);
                return;
            }
            EXPECT_NE(desktop, before[0]);
            EXPECT_EQ(desktop & 0xF0, before[0] & 0xF0) << "only the foreground changed";
            EXPECT_EQ(terminal.AttrAt(0, 10), desktop) << "the desktop is drawn in the new colour";
            for (size_t i = 1; i < before.size(); ++i)
                EXPECT_EQ(app->PaletteInUse()[i], before[i]) << i;
        });
    }
    Key(keys::F(10));
    AppRun();
}

// A terminal that went away while SIGHUP was kept from the program: the
// watched standard input is no longer a terminal, and the next wait that
// returns empty-handed starts the normal shutdown.
TEST_F(UtilityTest, AClosedTerminalIsNoticedAndShutsTheProgramDown) {
    ConfigWrite();
    TablesCreate();
    const int savedInput = dup(STDIN_FILENO);
    const int devNull = open("/dev/null", O_RDONLY);
    ASSERT_GE(devNull, 0);
    dup2(devNull, STDIN_FILENO);
    close(devNull);
    app = std::make_unique<CatalogApp>(terminal, HelpDirectories(), true);
    MenuChoose(cmAbout);
    Step([&] {
        EXPECT_TRUE(Shows("Cadenzo v2.0"));
        terminal.ResizePush(80, 25);  // a wait that brings nothing
    });
    AppRun();
    dup2(savedInput, STDIN_FILENO);
    close(savedInput);
    EXPECT_TRUE(app->Started());
    EXPECT_TRUE(terminal.ScriptEmpty());
    EXPECT_EQ(TerminationSignalPending(), SIGHUP);
    AppDestroy();
    EXPECT_TRUE(OpenTableList().empty());
}

// While the tables are rebuilt, the "Rebuilding Databases" box is on the
// screen (it is drawn, not run); afterwards it is gone.
TEST_F(UtilityTest, TheProgressBoxIsShownWhileTheTablesAreRebuilt) {
    ConfigWrite();
    TablesCreate({{"A", "x", "1"}}, {});
    std::vector<std::string> renamed;
    bool boxShownDuringRename = true;
    FileServices services = FileServicesPosix();
    auto rename = services.renameNoReplace;
    services.renameNoReplace = [&, rename](const char* from, const char* to) {
        renamed.push_back(fs::path(from).filename().string());
        boxShownDuringRename = boxShownDuringRename &&
                               Shows("Rebuilding Databases...please wait") &&
                               Shows("Rebuilding Databases");
        return rename(from, to);
    };
    FileServicesScope scope(services);
    Command(cmRebuild);
    Key(keys::Alt('Y'));
    Step([&] {
        EXPECT_TRUE(Shows("Rebuild Successful")) << Screen();
        EXPECT_FALSE(Shows("please wait"));
    });
    Key(keys::enter);
    Key(keys::F(10));
    AppRun();
    EXPECT_EQ(renamed, (std::vector<std::string>{"SONG.DAT", "ALBUM.DAT"}));
    EXPECT_TRUE(boxShownDuringRename);
}

// "Entry Screens" is the gray dialog group: 29 items from entry 33 to entry
// 61; a colour changed on its last item lands in entry 61 and nowhere else.
TEST_F(UtilityTest, ModifyColorsEntryScreensEditTheGrayDialogEntries) {
    ConfigWrite();
    TablesCreate();
    ui::AppPalette before{};
    Step([&] { before = app->PaletteInUse(); });
    Command(cmColors);
    Key(keys::down);
    Key(keys::down);  // the third group
    auto dialog = [&] { return dynamic_cast<ui::ColorDialog*>(app->ModalTop()); };
    Step([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->EntrySelected(), 33);
        EXPECT_EQ(dialog()->ItemList()->Range(), 29);
    });
    Key(keys::tab);
    Key(keys::ctrlPageDown);  // the last item, "Information pane"
    Step([&] {
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->EntrySelected(), 61);
    });
    Key(keys::tab);
    Key(keys::right);  // its foreground one up
    Key(keys::enter);
    Step([&] {
        EXPECT_EQ(dialog(), nullptr);
        const ui::AppPalette& now = app->PaletteInUse();
        EXPECT_NE(now[60], before[60]);
        for (size_t i = 0; i < before.size(); ++i)
            if (i != 60) {
                EXPECT_EQ(now[i], before[i]) << "entry " << i + 1;
            }
    });
    Key(keys::F(10));
    AppRun();
}
