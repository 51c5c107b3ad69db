// Start-up: the engine, the two tables, the "Warning" dialog, the rebuild
// offer, and the problems that end the program without touching a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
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
    Step([&] {
        EXPECT_TRUE(Shows("Warning")) << Screen();
        for (const char* line : {"Databases not found!", "There are no current databases",
                                 "available.  If you wish to", "continue, new databases will",
                                 "be created.", "Create New Databases?"})
            EXPECT_TRUE(Shows(line)) << line;
    });
    Key(keys::enter);  // Enter presses the default button: Cancel
    AppRun();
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
    AppDestroy();
    EXPECT_EQ(fs::file_size(dir / "SONG.DAT"), 157u);
    EXPECT_EQ(fs::file_size(dir / "SONG.IX"), 14092u);
    EXPECT_EQ(fs::file_size(dir / "ALBUM.DAT"), 282u);
    EXPECT_EQ(fs::file_size(dir / "ALBUM.IX"), 10428u);
}

TEST_F(StartTest, OnlyTheMissingTableIsCreatedAndTheOtherKeepsItsRecords) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}, {"Help!", "Beatles, The", "Help!"}}, {});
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

TEST_F(StartTest, ATableInUseByAnotherProgramEndsTheProgramAndChangesNothing) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}}, {});
    const auto before = TableBytes(*this, dir);
    int fd = open((dir / "ALBUM.DAT").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    Step([&] {
        EXPECT_TRUE(Shows("Cannot open the album table:")) << Screen();
        EXPECT_TRUE(Shows("it is in use by another program."));
        EXPECT_FALSE(Shows("Warning"));
    });
    Key(keys::enter);
    AppRun();
    EXPECT_FALSE(app->Started());
    AppDestroy();
    close(fd);
    EXPECT_EQ(TableBytes(*this, dir), before);
}

TEST_F(StartTest, ADamagedTableEndsTheProgramWithoutTheWarningAndChangesNothing) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}}, {});
    {
        // A song data header whose record length disagrees with the table.
        std::fstream f(dir / "SONG.DAT", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(16);
        const char garbage[4] = {'\xff', '\xff', '\xff', '\x7f'};
        f.write(garbage, 4);
    }
    const auto before = TableBytes(*this, dir);
    bool boxShown = false;
    Step([&] {
        boxShown = Shows("Cannot open the song table:");
        EXPECT_TRUE(boxShown) << Screen();
        EXPECT_FALSE(Shows("Warning"));
    });
    Key(keys::enter);
    AppRun();
    EXPECT_FALSE(app->Started());
    AppDestroy();
    EXPECT_EQ(TableBytes(*this, dir), before);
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
    } cases[] = {
        {"SONG.DAT", EACCES, "song", "its files cannot be opened."},
        {"ALBUM.DAT", ENOMEDIUM, "album", "the drive is not ready."},
        {"SONG.DAT", EMFILE, "song", "too many files are open."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.error));
        FileServices services = FileServicesPosix();
        auto open = services.open;
        services.open = [&c, open](const char* path, int flags, mode_t mode) {
            if (fs::path(path).filename() == c.file) {
                errno = c.error;
                return -1;
            }
            return open(path, flags, mode);
        };
        FileServicesScope scope(services);
        AppDestroy();
        AppCreate();
        terminal.TonesClear();
        Step([&] {
            EXPECT_TRUE(Shows(std::string("Cannot open the ") + c.table + " table:")) << Screen();
            EXPECT_TRUE(Shows(c.reason)) << Screen();
            EXPECT_TRUE(Shows("Error"));
            EXPECT_FALSE(Shows("Databases not found!"));
            EXPECT_EQ(terminal.Tones().size(), 1u);
        });
        Key(keys::enter);
        AppRun();
        EXPECT_FALSE(app->Started());
        EXPECT_TRUE(terminal.ScriptEmpty());
        AppDestroy();
        EXPECT_EQ(TableBytes(*this, dir), before);
    }
}

TEST_F(StartTest, AMissingIndexLeadsToTheRebuildOfferAndARebuild) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}}, {{"Help!", "Beatles, The"}});
    fs::remove(dir / "SONG.IX");
    Step([&] {
        EXPECT_TRUE(Shows("Rebuild Song and Album Databases?")) << Screen();
        EXPECT_EQ(app->helpContext, 33);
    });
    Key(keys::Alt('Y'));
    Step([&] { EXPECT_TRUE(Shows("Rebuild Successful")) << Screen(); });
    Key(keys::enter);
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
    Key(keys::Alt('N'));
    Step([&] {
        EXPECT_TRUE(app->Started());
        EXPECT_FALSE(TableIsOpen(AlbumTable));
    });
    Key(keys::F(10));
    AppRun();
    EXPECT_FALSE(FileExists("ALBUM.IX"));
}

TEST_F(StartTest, AHeapTooSmallForTheCacheSaysSoWithoutATone) {
    ConfigWrite();
    TablesCreate();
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
    EXPECT_EQ(SongTable, nullptr);
}

// A rebuild that stopped after moving the data file aside leaves SONG.SAV and
// no SONG.DAT: the next start offers the rebuild, which recovers the songs,
// instead of creating an empty table.
TEST_F(StartTest, ADataFileLeftAsideByAStoppedRebuildIsRecoveredNotReplaced) {
    ConfigWrite();
    TablesCreate({{"Yesterday", "Beatles, The", "Help!"}, {"Help!", "Beatles, The", "Help!"}}, {});
    fs::rename(dir / "SONG.DAT", dir / "SONG.SAV");
    Step([&] {
        EXPECT_FALSE(Shows("Databases not found!")) << Screen();
        EXPECT_TRUE(Shows("Rebuild Song and Album Databases?"));
    });
    Key(keys::Alt('Y'));
    Step([&] { EXPECT_TRUE(Shows("Rebuild Successful")) << Screen(); });
    Key(keys::enter);
    Step([&] { EXPECT_EQ(RecordCount(SongTable), 2); });
    Key(keys::F(10));
    AppRun();
    AppDestroy();
    EXPECT_FALSE(FileExists("SONG.SAV"));
}
