// Start-up: the engine, the two tables, the "Warning" dialog, the rebuild
// offer, and the problems that end the program without touching a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "catalog/windows/catalog_tables.h"
#include "engine/files/file_services.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"
#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"
#include "ui/desktop.h"

using apptest::AppFixture;
namespace fs = std::filesystem;

namespace {

const char* const kTableFiles[] = {"SONG.DAT", "SONG.IX", "ALBUM.DAT", "ALBUM.IX"};

// The bytes of every table file present.
std::map<std::string, std::vector<std::uint8_t>> TableBytes(const AppFixture& f,
                                                            const fs::path& dir) {
    std::map<std::string, std::vector<std::uint8_t>> all;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        // Everything except the configuration is kept, .DIA files included, so comparing two of
        // these maps also catches a file that appeared or vanished, not only changed bytes.
        if (name == "CADENZO.CFG") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        all[name] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    (void)f;
    return all;
}

}  // namespace

class StartTest : public AppFixture {};

TEST_F(StartTest, InAnEmptyDirectoryTheWarningDialogDefaultsToCancel) {
    ConfigWrite();
    // This step is first in the script, so it sees the screen while the dialog still waits for its
    // answer.
    Step([&] {
        EXPECT_TRUE(Shows("Warning")) << Screen();
        for (const char* line : {"Databases not found!", "There are no current databases",
                                 "available.  If you wish to", "continue, new databases will",
                                 "be created.", "Create New Databases?"})
            EXPECT_TRUE(Shows(line)) << line;
    });
    Key(keys::enter);  // Enter presses the default button: Cancel
    AppRun();
    // Cancel ends the run before the program counts as started, and none of the four files may
    // have been created by then.
    EXPECT_FALSE(app->Started());
    for (const char* name : kTableFiles) EXPECT_FALSE(FileExists(name)) << name;
}

TEST_F(StartTest, OkCreatesBothTablesWithTheirSizesAndTheProgramRuns) {
    ConfigWrite();
    Key(keys::Alt('O'));
    Step([&] {
        EXPECT_FALSE(Shows("Warning"));
        EXPECT_NE(SongTable, nullptr);
        EXPECT_NE(AlbumTable, nullptr);
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(app->Started());
    // The application is destroyed first, so the tables are closed and the engine is stopped
    // before the sizes are read.
    AppDestroy();
    EXPECT_EQ(fs::file_size(dir / "SONG.DAT"), 157u);
    EXPECT_EQ(fs::file_size(dir / "SONG.IX"), 14092u);
    // An empty album data file has 282 bytes; later tests use this size to recognise one that was
    // newly created.
    EXPECT_EQ(fs::file_size(dir / "ALBUM.DAT"), 282u);
    EXPECT_EQ(fs::file_size(dir / "ALBUM.IX"), 10428u);
}

TEST_F(StartTest, OnlyTheMissingTableIsCreatedAndTheOtherKeepsItsRecords) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}, {"Help!", "Beatles, The", "Help!"}}, {});
    // Both album files go, so the table counts as missing. With only the index gone, the start-up
    // would offer the rebuild instead of this warning.
    fs::remove(dir / "ALBUM.DAT");
    fs::remove(dir / "ALBUM.IX");
    const auto songBefore = FileBytes("SONG.DAT");
    Key(keys::Alt('O'));
    Step([&] {
        EXPECT_EQ(RecordCount(SongTable), 2);
        EXPECT_EQ(RecordCount(AlbumTable), 0);
    });
    Key(keys::F(10));
    AppRun();
    AppDestroy();
    EXPECT_EQ(FileBytes("SONG.DAT"), songBefore);
    EXPECT_EQ(fs::file_size(dir / "ALBUM.DAT"), 282u);
}

// Another program (the maintenance tool) creates and fills the tables while
// "Databases not found!" waits: OK opens what it made and replaces nothing.
TEST_F(StartTest, TablesMadeWhileTheWarningWaitsAreOpenedNotReplaced) {
    // The environment must name the directory of the built programs; without it the test fails
    // here instead of being skipped.
    const char* binDir = std::getenv("CADENZO_BIN_DIR");
    ASSERT_NE(binDir, nullptr);
    const std::string tool = std::string(binDir) + "/cadenzo-tool";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    ConfigWrite();
    {
        std::ofstream csv(dir / "songs.csv");
        csv << "name,artist,album\nYesterday,The Beatles,Help!\nHelp!,The Beatles,Help!\n";
    }
    // Filled by the step during the run and compared after it, so it must live outside the lambda.
    std::map<std::string, std::vector<std::uint8_t>> made;
    Step([&] {
        ASSERT_TRUE(Shows("Databases not found!")) << Screen();
        const std::string quiet = " >/dev/null 2>&1";
        // The fixture has made the catalogue the current directory, so the tool works there and
        // finds songs.csv by its bare name. The call blocks until the tool ends, while the dialog
        // is still waiting.
        ASSERT_EQ(std::system(("'" + tool + "' create" + quiet).c_str()), 0);
        ASSERT_EQ(std::system(("'" + tool + "' import songs songs.csv" + quiet).c_str()), 0);
        // The snapshot is taken before OK is pressed, so it holds the tool's files as they were
        // before the program opened them.
        made = TableBytes(*this, dir);
    });
    Key(keys::Alt('O'));
    Step([&] {
        EXPECT_FALSE(Shows("Databases not found!")) << Screen();
        EXPECT_EQ(RecordCount(SongTable), 2);
        EXPECT_EQ(RecordCount(AlbumTable), 0);
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(app->Started());
    AppDestroy();
    for (const char* name : kTableFiles) {
        // Checked before the lookup, because operator[] would insert an empty entry for a missing
        // name and hide that the step never took its snapshot.
        ASSERT_TRUE(made.count(name)) << name;
        EXPECT_EQ(FileBytes(name), made[name]) << name << " was replaced";
    }
}

// The same race at its narrowest: the song table appears after OK has found
// it still missing, just before its create. The create refuses the data file
// it finds and the start-up opens the table instead.
TEST_F(StartTest, ATableMadeJustBeforeTheCreateIsOpenedNotReplaced) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}, {"Help!", "Beatles, The", "Help!"}}, {});
    const auto data = FileBytes("SONG.DAT");
    const auto index = FileBytes("SONG.IX");
    // The tables were built only to obtain valid bytes. With those in memory the files are
    // removed, so the start-up finds no tables and shows the warning.
    for (const char* name : kTableFiles) fs::remove(dir / name);
    fs::remove(dir / "SONG.DIA");
    fs::remove(dir / "ALBUM.DIA");
    int appeared = 0;
    FileServices services = FileServicesPosix();
    // The original function is copied into the capture before the assignment replaces it; calling
    // services.open from inside the lambda would call the lambda itself.
    services.open = [&, open = services.open](const char* path, int flags, mode_t mode) {
        // Only an open that may create SONG.DAT triggers the appearance; the earlier looks for the
        // file still find nothing. The index is written before the data file, so the data file
        // never stands there without its index.
        if ((flags & O_CREAT) != 0 && fs::path(path).filename() == "SONG.DAT") {
            ++appeared;
            std::ofstream(dir / "SONG.IX", std::ios::binary)
                .write(reinterpret_cast<const char*>(index.data()), std::streamsize(index.size()));
            std::ofstream(dir / "SONG.DAT", std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        }
        return open(path, flags, mode);
    };
    // Installed after TablesCreate, whose own create of SONG.DAT would otherwise set off the
    // replacement too early and raise the counter.
    FileServicesScope scope(services);
    Key(keys::Alt('O'));
    Step([&] {
        // Exactly one create of SONG.DAT was attempted: zero would mean the race never took place,
        // and two that the create was tried again after its refusal.
        EXPECT_EQ(appeared, 1);
        EXPECT_EQ(RecordCount(SongTable), 2);
        EXPECT_EQ(RecordCount(AlbumTable), 0);
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(app->Started());
    AppDestroy();
    EXPECT_EQ(FileBytes("SONG.DAT"), data);
    EXPECT_EQ(FileBytes("SONG.IX"), index);
    EXPECT_EQ(fs::file_size(dir / "ALBUM.DAT"), 282u);
}

TEST_F(StartTest, ATableInUseByAnotherProgramEndsTheProgramAndChangesNothing) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}}, {});
    const auto before = TableBytes(*this, dir);
    // A flock lock belongs to the open file, not to the process, so a lock on this separate
    // descriptor shuts out the application as another program's would.
    int fd = open((dir / "ALBUM.DAT").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    Step([&] {
        EXPECT_TRUE(Shows("Cannot open the album table:")) << Screen();
        EXPECT_TRUE(Shows("it is in use by another program."));
        EXPECT_FALSE(Shows("Warning"));
        // The program that is about to end holds no table while the box
        // waits: the other program can go on with the song table too.
        int song = open((dir / "SONG.DAT").c_str(), O_RDONLY);
        // An exclusive request fails while any other descriptor holds a lock, even a shared one,
        // so success shows that the application has let go of the song table. LOCK_NB makes a
        // failure return at once instead of hanging the test.
        EXPECT_EQ(flock(song, LOCK_EX | LOCK_NB), 0);
        close(song);
    });
    Key(keys::enter);
    AppRun();
    EXPECT_FALSE(app->Started());
    AppDestroy();
    // Closing drops the lock. It comes after the run and AppDestroy, so the album table stays in
    // use for the application's whole life.
    close(fd);
    EXPECT_EQ(TableBytes(*this, dir), before);
}

// Damage that the open refuses and the rebuild cures, in either table: the
// rebuild is offered at start instead of ending the program, and it builds
// the indexes again from the data files, keeping every record.
TEST_F(StartTest, DamageTheRebuildCuresIsOfferedTheRebuildAndRepaired) {
    struct Case {
        const char* file;
        // Where the bytes are written, counted from the start of the file. In the first case the
        // single byte at offset 16 of SONG.DAT is replaced and all others stay as they were.
        std::streamoff offset;
        std::vector<char> bytes;
        const char* what;
    } cases[] = {
        {"SONG.DAT", 16, {'\xff'}, "a data header's key count (10060)"},
        {"SONG.DAT", 16, {'\x01'}, "a data header counting one key of three"},
        {"SONG.IX", 20, {'\x01'}, "the name key allowing duplicates"},
        {"ALBUM.DAT", 4, {'\xff', '\xff', '\xff', '\x7f'}, "a data header's free count (10190)"},
        {"SONG.IX", 12, {'\x07', 0, 0, 0}, "an index header's page length (10121)"},
        {"ALBUM.IX", 12, {'\x44', 0, 0, 0}, "an index header's key length (10120)"},
        {"ALBUM.IX", 16, {'\xff', '\xff', 0, 0}, "an index header's root page (10190)"},
        {"SONG.DIA", 0, {0, '\x99', '\x99'}, "a damaged journal (10180)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's application goes before its files are deleted. The directory itself
        // stays, because it is the current directory and the next tables are created in it.
        AppDestroy();
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
        ConfigWrite();
        TablesCreate({{"Yesterday", "Beatles, The", "Help!"}, {"Help!", "Beatles, The", "Help!"}},
                     {{"Help!", "Beatles, The"}});
        {
            // Opening for both reading and writing keeps the existing content, where writing alone
            // would truncate the file. It also fails for an absent file, so the ASSERT catches a
            // case whose file TablesCreate did not leave behind.
            std::fstream f(dir / c.file, std::ios::binary | std::ios::in | std::ios::out);
            ASSERT_TRUE(f) << c.file;
            f.seekp(c.offset);
            f.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        // The inner block has closed the stream by now, so the damage is in the file before the
        // application opens it.
        Step([&] {
            EXPECT_TRUE(Shows("Rebuild Song and Album Databases?")) << Screen();
            EXPECT_FALSE(Shows("Cannot open"));
        });
        RebuildAccept();
        Step([&] {
            // The counts match what was stored before the damage, two songs and one album,
            // whichever of the two tables was damaged.
            EXPECT_EQ(RecordCount(SongTable), 2);
            EXPECT_EQ(RecordCount(AlbumTable), 1);
        });
        Key(keys::F(10));
        AppRun();
        EXPECT_TRUE(app->Started());
        AppDestroy();
    }
}

// A data file that cannot be opened for a reason other than its absence
// (no permission, the medium gone, no descriptors left): the error box names
// the table and the problem, the program ends, and no file changes.
TEST_F(StartTest, ADataFileThatCannotBeOpenedEndsTheProgramAndChangesNothing) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}}, {{"Help!", "Beatles, The"}});
    const auto before = TableBytes(*this, dir);
    struct Case {
        const char* file;
        int error;
        const char* table;
        const char* reason;
        bool toolNamed;  // the box points to the maintenance tool
    } cases[] = {
        {"SONG.DAT", EIO, "song", "its files cannot be opened.", true},
        {"ALBUM.DAT", ENOMEDIUM, "album", "the drive is not ready.", false},
        {"SONG.DAT", EMFILE, "song", "too many files are open.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.error));
        FileServices services = FileServicesPosix();
        // Copied before the replacement below, so the other files are still opened by the original
        // function.
        auto open = services.open;
        services.open = [&c, open](const char* path, int flags, mode_t mode) {
            // Every open of the named file fails, whatever its flags, so neither a read nor a
            // create can get through. The failure takes the form of the system call's: errno set
            // and -1 returned.
            if (fs::path(path).filename() == c.file) {
                errno = c.error;
                return -1;
            }
            return open(path, flags, mode);
        };
        // One scope for each case: it ends with the loop body, before the next case installs its
        // own error.
        FileServicesScope scope(services);
        AppDestroy();
        AppCreate();
        // Cleared after the construction, so the single tone expected in the step comes from the
        // run and its error box.
        terminal.TonesClear();
        Step([&] {
            EXPECT_TRUE(Shows(std::string("Cannot open the ") + c.table + " table:")) << Screen();
            EXPECT_TRUE(Shows(c.reason)) << Screen();
            // Comparing with the flag also checks absence: the hint must show for EIO and must not
            // show for ENOMEDIUM or EMFILE.
            EXPECT_EQ(Shows("Try cadenzo-tool check and rebuild."), c.toolNamed) << Screen();
            EXPECT_TRUE(Shows("Cadenzo will end."));
            EXPECT_TRUE(Shows("Error"));
            EXPECT_FALSE(Shows("Databases not found!"));
            EXPECT_EQ(terminal.Tones().size(), 1u);
        });
        Key(keys::enter);
        AppRun();
        EXPECT_FALSE(app->Started());
        // An empty script shows that the step ran and the Enter was taken; a run that ended
        // earlier would have left them queued.
        EXPECT_TRUE(terminal.ScriptEmpty());
        AppDestroy();
        EXPECT_EQ(TableBytes(*this, dir), before);
    }
}

TEST_F(StartTest, AMissingIndexLeadsToTheRebuildOfferAndARebuild) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}}, {{"Help!", "Beatles, The"}});
    // The data file stays, so the songs can still be read and the index built again from them.
    fs::remove(dir / "SONG.IX");
    Step([&] {
        EXPECT_TRUE(Shows("Rebuild Song and Album Databases?")) << Screen();
        EXPECT_EQ(app->helpContext, 33);
    });
    RebuildAccept();
    Step([&] {
        EXPECT_EQ(RecordCount(SongTable), 1);
        EXPECT_EQ(RecordCount(AlbumTable), 1);
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_TRUE(app->Started());
    AppDestroy();
    EXPECT_TRUE(FileExists("SONG.IX"));
}

TEST_F(StartTest, ARefusedRebuildStillRunsTheProgramWithTheTablesClosed) {
    ConfigWrite();
    TablesCreate();
    fs::remove(dir / "ALBUM.IX");
    // Unlike Cancel in the warning dialog, No does not end the program: it counts as started, but
    // the album table stays closed and its index is not created.
    Key(keys::Alt('N'));
    Step([&] {
        EXPECT_TRUE(app->Started());
        EXPECT_FALSE(TableIsOpen(AlbumTable));
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_FALSE(FileExists("ALBUM.IX"));
}

// A page takes 6776 + 32 = 6808 bytes here. The budget is 20000 + 47656 + 100 = 67756 bytes, while
// eight pages would need 20000 + 54464 = 74464.
TEST_F(StartTest, AHeapTooSmallForTheCacheSaysSoWithoutATone) {
    ConfigWrite();
    TablesCreate();
    // The budget outlives the test, so a destructor resets it on every way out of the body;
    // otherwise later tests would run with the small heap.
    struct BudgetRestore {
        ~BudgetRestore() { heap::BudgetReset(); }
    } restore;
    // Room for 7 cache pages of 6776 bytes with 20000 bytes to spare, not 8.
    heap::BudgetSet(20000 + 7 * (6776 + 32) + 100);
    terminal.TonesClear();
    Step([&] {
        EXPECT_TRUE(Shows("Cannot initialize databases")) << Screen();
        EXPECT_TRUE(Shows("Error"));
        EXPECT_TRUE(terminal.Tones().empty());
    });
    Key(keys::enter);
    AppRun();
    EXPECT_FALSE(app->Started());
    // Checked while the application still exists, because AppDestroy sets this pointer to null
    // itself and would make the check meaningless.
    EXPECT_EQ(SongTable, nullptr);
}

// A rebuild that stopped after moving the data file aside leaves SONG.SAV and
// no SONG.DAT: the next start offers the rebuild, which recovers the songs,
// instead of creating an empty table.
TEST_F(StartTest, ADataFileLeftAsideByAStoppedRebuildIsRecoveredNotReplaced) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}, {"Help!", "Beatles, The", "Help!"}}, {});
    // Only the data file is renamed; SONG.IX stays, so the catalogue looks as it does when a
    // rebuild stops after its first move.
    fs::rename(dir / "SONG.DAT", dir / "SONG.SAV");
    Step([&] {
        EXPECT_FALSE(Shows("Databases not found!")) << Screen();
        EXPECT_TRUE(Shows("Rebuild Song and Album Databases?"));
    });
    RebuildAccept();
    Step([&] { EXPECT_EQ(RecordCount(SongTable), 2); });
    Key(keys::F(10));
    AppRun();
    AppDestroy();
    // The saved copy must be gone after the successful rebuild, or the next start could find an
    // old data file beside the new one.
    EXPECT_FALSE(FileExists("SONG.SAV"));
}
