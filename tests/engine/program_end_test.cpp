// Program end: the exit handler closes open tables; a termination signal is
// acted on between operations; an exit in the middle of an operation, or of
// a unit, closes the files without marking a half-changed table clean.
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/engine_start.h"
#include "engine/engine_state.h"
#include "engine/guard.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/program_end.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_unit.h"
#include "tests/engine/support/engine_test_kit.h"

namespace {

const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};

class ProgramEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        EngineStart(kMinimumHeapPagesFlag + 20000, 0);
        TableCreate(dir / "Song", 157, 3, kSongKeys);
        ASSERT_TRUE(DbStatus.ok);
        EngineStop();
    }
    // In the child: start, open the table without journal and change it.
    static DbTable* ChangedTable(const TempDir& dir) {
        ProgramEndInstall();
        EngineStart(kMinimumHeapPagesFlag + 20000, 0);
        DbTable* table = nullptr;
        TableOpen(table, dir / "Song", false);
        std::vector<std::uint8_t> r(157, 0);
        RecordNumber n = 0;
        RecordAdd(table, n, r);
        if (!DbStatus.ok) std::_Exit(3);
        return table;
    }
    TempDir dir;
};

TEST_F(ProgramEndTest, ExitClosesTheOpenTables) {
    EXPECT_EXIT(
        {
            ChangedTable(dir);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    EXPECT_EQ(data[20], 0);
    EXPECT_EQ(LeI32(data, 8), 1);
}

TEST_F(ProgramEndTest, ExitDuringAnOperationWritesNothing) {
    EXPECT_EXIT(
        {
            DbTable* table = ChangedTable(dir);
            EngineGuard inside(table);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    EXPECT_EQ(data[20], 1);  // the next open asks for a rebuild
    EXPECT_EQ(LeI32(data, 8), 0);
}

TEST_F(ProgramEndTest, ATerminationSignalIsActedOnAfterTheOperation) {
    EXPECT_EXIT(
        {
            DbTable* table = ChangedTable(dir);
            {
                EngineGuard inside(table);
                std::raise(SIGTERM);
                // Still running: the signal only left a request.
                if (ProgramEndRequested() != SIGTERM) std::_Exit(4);
            }
            std::_Exit(5);  // not reached: the exit step ended the program
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], 0);
}

TEST_F(ProgramEndTest, AHangupBetweenOperationsEndsAtThePoll) {
    EXPECT_EXIT(
        {
            ChangedTable(dir);
            std::raise(SIGHUP);
            ProgramEndPoll();
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(128 + SIGHUP), "");
    EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], 0);
}

TEST_F(ProgramEndTest, ASecondSignalEndsAProgramThatNeverPolls) {
    EXPECT_EXIT(
        {
            ChangedTable(dir);
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(5);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], 1);  // nothing closed: a rebuild follows
}

// In the child: 300 records with their keys, then a unit of 30 more on the
// journaled table, left open. With 8 cache pages the unit has had to commit
// its journal and write pages already.
DbTable* UnitInProgress(const TempDir& dir) {
    ProgramEndInstall();
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    DbTable* table = nullptr;
    auto save = [&](int i) {
        std::vector<std::uint8_t> r(157, 0);
        r[4] = std::uint8_t(i);
        RecordNumber n = 0;
        RecordAdd(table, n, r);
        const std::string digits = std::to_string(i);  // reversed: spread over key 1
        KeyAdd(table, 1, n, KeyString("Title " + std::string(digits.rbegin(), digits.rend())));
        KeyAdd(table, 2, n, KeyString("Artist " + std::to_string(i % 9)));
        KeyAdd(table, 3, n, KeyString("Album " + std::to_string(i % 5)));
        if (!DbStatus.ok) std::_Exit(3);
    };
    TableOpen(table, dir / "Song", false);
    for (int i = 1; i <= 300; ++i) save(i);
    TableClose(table);
    TableOpen(table, dir / "Song", true);
    UnitBegin(table);
    for (int i = 1000; i < 1030; ++i) save(i);
    if (FileBytes(dir / "SONG.DIA").size() <= 1) std::_Exit(4);
    return table;
}

// What the next run finds after a program end inside the unit: the 300
// records, sound keys, and the journal settled.
void ExpectTableBeforeTheUnit(const TempDir& dir) {
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    DbTable* table = nullptr;
    TableOpen(table, dir / "Song", true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(RecordCount(table), 300);
    for (int k = 1; k <= 3; ++k) {
        IndexCheckReport report;
        ASSERT_TRUE(IndexCheck(table, k, report));
        EXPECT_TRUE(report.Clean()) << report.Summary();
        EXPECT_EQ(report.entries, 300);
    }
    TableClose(table);
    EngineStop();
    EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
}

TEST_F(ProgramEndTest, ExitInsideAUnitLeavesTheJournalToTheNextOpen) {
    EXPECT_EXIT(
        {
            UnitInProgress(dir);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_GT(FileBytes(dir / "SONG.DIA").size(), 1u) << "the exit wrote nothing more";
    ExpectTableBeforeTheUnit(dir);
}

TEST_F(ProgramEndTest, ASignalBetweenTheOperationsOfAUnitEndsItUnfinished) {
    EXPECT_EXIT(
        {
            DbTable* table = UnitInProgress(dir);
            std::raise(SIGTERM);
            RecordNumber n = 0;
            std::vector<std::uint8_t> r(157, 0);
            RecordAdd(table, n, r);  // the exit step ends the program
            std::_Exit(5);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    ExpectTableBeforeTheUnit(dir);
}

// The program installs the handler before anything else; the engine's own
// objects (the list of open tables, the service table) come into being later.
// They must still be there when the handler runs at exit. The child is a
// fresh run of this binary, so nothing of the engine exists before the
// handler is installed; a checker registered first runs last and reports
// what the handler left on disk.
TEST(ProgramEndFreshTest, TheHandlerOutlivesTheEnginesObjects) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::string directory;
            TempDir dir;
            directory = dir.path();
            std::atexit([] {
                std::vector<std::uint8_t> data = FileBytes(directory + "/SONG.DAT");
                bool closed = data.size() == 2 * 157 && data[20] == 0 && LeI32(data, 8) == 1;
                std::error_code ignored;
                std::filesystem::remove_all(directory, ignored);
                std::_Exit(closed ? 0 : 7);
            });
            ProgramEndInstall();
            EngineStart(kMinimumHeapPagesFlag + 20000, 0);
            TableCreate(directory + "/Song", 157, 3, kSongKeys);
            DbTable* table = nullptr;
            TableOpen(table, directory + "/Song", false);
            std::vector<std::uint8_t> r(157, 0);
            RecordNumber n = 0;
            RecordAdd(table, n, r);
            if (!DbStatus.ok) std::_Exit(3);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
