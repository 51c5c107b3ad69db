// Engine start and stop, the entry guard and exit step, and program end.
#include <cerrno>

#include <gtest/gtest.h>

#include "engine/engine_start.h"
#include "engine/engine_state.h"
#include "engine/guard.h"
#include "engine/index/key_ops.h"
#include "engine/index/page_cache.h"
#include "engine/program_end.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

// The tests pass 3 as the key count with this array, so the two entries left zero at the end are
// not described keys.
const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};
// Added to the reserve, this holds the cache at exactly 8 heap pages; a plain reserve lets it grow
// until the reserve is reached.
constexpr std::int32_t kFlag = kMinimumHeapPagesFlag;
// The heap budget charged for each cache page, 6808 bytes. The budgets below are built from it, so
// a change in the cost of a page must be made here too.
constexpr std::int64_t kPageCost = 6776 + 32;

// The budget is shared by the whole process, so it is reset on both sides of each test. The stop
// is conditional because stopping an engine that is not running sets notStarted.
class EngineStartTest : public ::testing::Test {
  protected:
    void SetUp() override { heap::BudgetReset(); }
    void TearDown() override {
        if (Engine().started) EngineStop();
        heap::BudgetReset();
    }
};

TEST_F(EngineStartTest, TheApplicationsArgumentsGiveExactlyEightHeapPages) {
    EngineStart(kFlag + 20000, 300);
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(PageCacheCount(), 8);
    EXPECT_EQ(PageCacheExpandedCount(), 0);
    // Eight pages cost 54464 bytes. Equality shows that starting charges the budget for nothing
    // besides the pages.
    EXPECT_EQ(heap::FreeTotal(), heap::kDefaultBudget - 8 * kPageCost);
    EngineStop();
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(heap::FreeTotal(), heap::kDefaultBudget);
}

TEST_F(EngineStartTest, TooLittleHeapFailsWith10000AndKeepsNothing) {
    // 20000 + 47656 + 100 = 67756: seven pages fit above the reserve and the odd 100 bytes cannot
    // make an eighth. One more page cost, added below, is just enough.
    const std::int64_t budget = 20000 + 7 * kPageCost + 100;
    heap::BudgetSet(budget);
    EngineStart(kFlag + 20000, 300);
    EXPECT_EQ(DbStatus.code, DbCode::cacheTooSmall);
    EXPECT_FALSE(Engine().started);
    EXPECT_EQ(heap::FreeTotal(), budget);
    heap::BudgetSet(budget + kPageCost);
    EngineStart(kFlag + 20000, 300);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(PageCacheCount(), 8);
}

// A heap cache sized to a caller's tables: the reserve gives exactly the pages
// asked for, or what the budget holds above the reserve, and never fewer than 8.
TEST_F(EngineStartTest, ReserveForHeapPagesGivesThePagesAskedFor) {
    // The last two budgets come to 360500 bytes, which hold 50 pages above the reserve of 20000: a
    // request for 1000 is cut to 50, and a request for 50 is met in full.
    struct Case {
        std::int64_t budget, pages, expected;
    } cases[] = {
        {heap::kDefaultBudget, 1000, 1000},
        {heap::kDefaultBudget, 1, 8},
        {20000 + 50 * kPageCost + 100, 1000, 50},
        {20000 + 50 * kPageCost + 100, 50, 50},
    };
    for (const Case& c : cases) {
        heap::BudgetSet(c.budget);
        // The budget has to be set first, since the reserve that leaves a given number of pages
        // depends on it.
        EngineStart(EngineReserveForHeapPages(c.pages, 20000), 0);
        ASSERT_TRUE(DbStatus.ok) << c.pages;
        EXPECT_EQ(PageCacheCount(), c.expected) << c.budget << " " << c.pages;
        EXPECT_GE(heap::FreeTotal(), 20000);
        // Without this stop the next start would be refused as alreadyStarted.
        EngineStop();
    }
}

// The bound on a table's index pages holds for a tree built by random
// insertions, whose pages are split as they fill.
TEST_F(EngineStartTest, IndexPagesAtMostBoundsATreeOfRandomInsertions) {
    TempDir dir;
    EngineStart(kFlag + 20000, 0);
    const KeyDescription keys[5] = {{20, 1}};
    TableCreate(dir / "T", 32, 1, keys);
    DbTable* t = nullptr;
    TableOpen(t, dir / "T", false);
    ASSERT_TRUE(DbStatus.ok);
    const int records = 3000;
    for (int i = 0; i < records; ++i) {
        // 7919 and 3000 have no common factor, so the products run through each value from 0 to
        // 2999 once in scattered order: 0, 1919, 838 and so on. No key is repeated.
        KeyAdd(t, 1, i + 1, KeyString(std::to_string(i * 7919 % records)));
        ASSERT_TRUE(DbStatus.ok) << i;
    }
    const std::int64_t pages = t->descriptors[1].highestSlot;
    // 3000 / 62 gives 48. The tree must have more pages than that, or the upper bound would be
    // checked against a tree too small to test it.
    EXPECT_GT(pages, records / 62);
    EXPECT_LE(pages, IndexPagesAtMost(records, 1));
    EXPECT_EQ(IndexPagesAtMost(records, 3), 3 * IndexPagesAtMost(records, 1));
    TableClose(t);
}

TEST_F(EngineStartTest, WithoutTheFlagPagesAreAddedUntilTheReserveIsReached) {
    // The 5000 bytes left over are less than a page, so growth ends at 12 pages with 25000 bytes
    // free: still above the reserve, but one more page would go below it.
    heap::BudgetSet(20000 + 12 * kPageCost + 5000);
    EngineStart(20000, 0);
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(PageCacheCount(), 12);
    EXPECT_LT(heap::FreeTotal(), 20000 + kPageCost);
    EXPECT_GE(heap::FreeTotal(), 20000);
}

TEST_F(EngineStartTest, StartTwiceAndStopTwice) {
    EngineStart(kFlag + 20000, 0);
    std::int64_t free = heap::FreeTotal();
    // The refused second start must neither take pages nor stop the engine that is running.
    EngineStart(kFlag + 20000, 0);
    EXPECT_EQ(DbStatus.code, DbCode::alreadyStarted);
    EXPECT_EQ(heap::FreeTotal(), free);
    EXPECT_TRUE(Engine().started);
    EngineStop();
    EXPECT_TRUE(DbStatus.ok);
    EngineStop();
    EXPECT_EQ(DbStatus.code, DbCode::notStarted);
}

TEST_F(EngineStartTest, OperationsBeforeStartAreRefused) {
    TempDir dir;
    TableCreate(dir / "Song", 157, 3, kSongKeys);
    EXPECT_EQ(DbStatus.code, DbCode::notStarted);
    EXPECT_FALSE(FileThere(dir / "SONG.DAT"));
    DbTable* table = nullptr;
    TableOpen(table, dir / "Song", true);
    EXPECT_EQ(DbStatus.code, DbCode::notStarted);
    // A null table gives notStarted here and badTable once the engine runs, so the guard looks at
    // the engine before the table.
    EXPECT_EQ(RecordCount(nullptr), 0);
    EXPECT_EQ(DbStatus.code, DbCode::notStarted);
}

TEST_F(EngineStartTest, TheGuardChecksTableAndKeyNumber) {
    TempDir dir;
    StartedEngine engine;
    TableCreate(dir / "Song", 157, 3, kSongKeys);
    DbTable* table = nullptr;
    TableOpen(table, dir / "Song", true);
    // The table has keys 1 to 3. The valid numbers come after the bad ones, so they also show that
    // a new guard clears the code left by the one before.
    struct Case {
        int key;
        std::uint16_t code;
    } cases[] = {{0, DbCode::badKeyNumber},
                 {4, DbCode::badKeyNumber},
                 {-1, DbCode::badKeyNumber},
                 {1, 0},
                 {3, 0}};
    for (const Case& c : cases) {
        EngineGuard guard(table, c.key);
        EXPECT_EQ(guard.passed(), c.code == 0);
        EXPECT_EQ(DbStatus.code, c.code) << c.key;
    }
    {
        EngineGuard guard(nullptr);
        EXPECT_EQ(DbStatus.code, DbCode::badTable);
    }
    EXPECT_EQ(DbStatus.code, DbCode::badTable);  // the exit step leaves it
    TableClose(table);
}

TEST_F(EngineStartTest, ANestedCallRefusedAsBusyLeavesTheOuterOperationAlone) {
    TempDir dir;
    StartedEngine engine;
    TableCreate(dir / "Song", 157, 3, kSongKeys);
    DbTable* table = nullptr;
    TableOpen(table, dir / "Song", true);
    Engine().cacheInExpanded = true;  // the busy flag is kept only then
    {
        EngineGuard outer(table);
        ASSERT_TRUE(outer.passed());
        EXPECT_TRUE(Engine().busy);
        // RecordCount enters through a guard of its own, while the outer one is still held. Its
        // refusal must not clear the busy flag or lower the depth, which belong to the outer
        // operation.
        EXPECT_EQ(RecordCount(table), 0);
        EXPECT_EQ(DbStatus.code, DbCode::engineBusy);
        EXPECT_TRUE(Engine().busy);
        EXPECT_EQ(Engine().operationDepth, 1);
    }
    EXPECT_FALSE(Engine().busy);
    EXPECT_EQ(Engine().operationDepth, 0);
    Engine().cacheInExpanded = false;
    TableClose(table);
}

TEST_F(EngineStartTest, AFailedCloseKeepsTheEngineStartedWithTheTable) {
    TempDir dir;
    EngineStart(kFlag + 20000, 0);
    TableCreate(dir / "Song", 157, 3, kSongKeys);
    DbTable* table = nullptr;
    TableOpen(table, dir / "Song", false);
    std::vector<std::uint8_t> r(157, 0);
    RecordNumber n = 0;
    RecordAdd(table, n, r);
    {
        FaultInjector faults;
        // The injector lives only in this block, so the second EngineStop below meets no fault and
        // can finish the close.
        faults.FailFrom(FileCall::commit, 1, EIO);
        EngineStop();
        EXPECT_EQ(DbStatus.code, DbCode::systemFailure);
    }
    EXPECT_TRUE(Engine().started);
    EXPECT_EQ(OpenTableList().size(), 1u);
    // Byte 20 of the data file is 1 while changes have not been closed properly and 0 after a good
    // close. The failed commit must leave it at 1.
    EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], 1);
    EngineStop();
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], 0);
}

TEST_F(EngineStartTest, ProgramEndClosesTablesAndNeverMarksAHalfChangeClean) {
    TempDir dir;
    StartedEngine engine;
    TableCreate(dir / "Song", 157, 3, kSongKeys);
    std::vector<std::uint8_t> r(157, 0);
    // The clean end runs first, so the second pass opens a table whose mark is 0.
    for (bool inOperation : {false, true}) {
        DbTable* table = nullptr;
        TableOpen(table, dir / "Song", false);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        RecordNumber n = 0;
        RecordAdd(table, n, r);
        // Raising the depth by hand imitates a program that ends in the middle of an operation.
        // The table is still closed, but its mark must stay 1 because the change may be half made.
        if (inOperation) ++Engine().operationDepth;
        ProgramEndCloseTables();
        if (inOperation) --Engine().operationDepth;
        EXPECT_TRUE(OpenTableList().empty());
        EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], inOperation ? 1 : 0);
    }
}

}  // namespace
