// The engine's guard with the page cache in the expanded-memory store: the
// caller's page mapping is saved at the first page access of an operation
// and given back at its end, and a call made while an operation runs is
// refused with 10446.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/ems/ems_store.h"
#include "engine/engine_start.h"
#include "engine/files/file_services.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/ems/ems_manager.h"
#include "platform/heap/heap_budget.h"
#include "tests/engine/support/engine_test_kit.h"

namespace {

// With both emulations of the bank switch: the window of pointers and the
// strict remapping.
class CacheInStore : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        EmsStoreStop();
        ems::Emulation emulation;
        emulation.strictRemapping = GetParam();
        emulation.failCall = [this](ems::Call c) {
            ++calls_[int(c)];
            return false;
        };
        ems::EmulationSet(emulation);
        EmsStoreStart();
        ASSERT_TRUE(EmsStoreAvailable());
        heap::BudgetReset();
        EngineStart(kMinimumHeapPagesFlag + 20000, 300);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        ASSERT_EQ(PageCacheExpandedCount(), 300);
        TableCreate(dir_ / "T", 32, 1, std::vector<KeyDescription>{{20, 1}});
        ASSERT_TRUE(DbStatus.ok);
        TableOpen(table_, dir_ / "T", true);
        ASSERT_TRUE(DbStatus.ok);
    }
    void TearDown() override {
        if (table_) TableClose(table_);
        EngineStop();
        EmsStoreStop();
        heap::BudgetReset();
    }
    // Enough entries for a tree of several levels, touching many cache pages.
    void AddMany(int from, int to) {
        for (int i = from; i < to; ++i) {
            std::string key = std::to_string(100000 + i * 7919 % 100000);
            KeyAdd(table_, 1, i + 1, KeyString(key));
            ASSERT_TRUE(DbStatus.ok) << i << " " << DbStatus.code;
        }
    }
    // Calls of the manager that map pages, and that save or restore a mapping.
    int MapCalls() const { return calls_[int(ems::Call::mapPage)]; }
    int SaveCalls() const {
        return calls_[int(ems::Call::saveMapping)] + calls_[int(ems::Call::restoreMapping)];
    }
    TempDir dir_;
    DbTable* table_ = nullptr;
    int calls_[8] = {};
};

INSTANTIATE_TEST_SUITE_P(Emulations, CacheInStore, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "strict" : "window"; });

// What a physical page shows, as the manager reports it.
std::pair<uint16_t, uint16_t> Shown(uint8_t physical) {
    uint16_t handle = 0, logical = 0;
    ems::PageShownGet(physical, handle, logical);
    return {handle, logical};
}

// The physical page whose contents hold `at`.
int PhysicalPageOf(const uint8_t* at) {
    uint8_t* const* window = nullptr;
    ems::PageWindowGet(window);
    for (int p = 0; p < ems::physicalPages; ++p)
        if (at >= window[p] && at < window[p] + ems::pageSize) return p;
    return -1;
}

TEST_P(CacheInStore, CallersMappingComesBackAfterEachOperation) {
    AddMany(0, 400);
    // The caller's own block, in a page the cache does not use.
    uint32_t mine = EmsBlockAllocate(16384);
    ASSERT_NE(mine, 0u);
    EXPECT_GE(EmsBlockPage(mine), 150u);
    uint8_t* at = EmsBlockMap(mine);
    std::memcpy(at, "caller", 6);
    const int physical = PhysicalPageOf(at);
    ASSERT_GE(physical, 0);
    const auto callers = Shown(uint8_t(physical));
    for (int round = 0; round < 3; ++round) {
        AddMany(400 + round * 100, 500 + round * 100);  // every operation remaps the frame
        EXPECT_EQ(std::memcmp(at, "caller", 6), 0) << round;
        EXPECT_EQ(Shown(uint8_t(physical)), callers) << round;
        EXPECT_EQ(PhysicalPageOf(at), physical) << round;
    }
    IndexCheckReport report;
    ASSERT_TRUE(IndexCheck(table_, 1, report));
    EXPECT_TRUE(report.Clean()) << report.Summary();
    EXPECT_EQ(report.entries, 700);
    EXPECT_GE(report.depth, 2);
    EmsBlockFree(mine, 16384);
}

// The pages an operation leaves showing are the store's own, not the
// caller's: they keep showing, so that an operation whose pages all show
// calls the manager neither to map nor to save or restore a mapping; and
// while the caller shows nothing of its own, an operation that maps pages
// saves and restores nothing at the manager either.
TEST_P(CacheInStore, OperationWhosePagesShowCallsNoManager) {
    AddMany(0, 400);
    RecordNumber r = 0;
    const KeyString key(std::to_string(100000 + 17 * 7919 % 100000));
    KeyString found = key;
    KeySearch(table_, 1, r, found);
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(r, 18);
    const int maps = MapCalls(), saves = SaveCalls();
    for (int i = 0; i < 3; ++i) {
        found = key;
        KeySearch(table_, 1, r, found);
        ASSERT_TRUE(DbStatus.ok);
        EXPECT_EQ(r, 18);
    }
    EXPECT_EQ(MapCalls(), maps);
    EXPECT_EQ(SaveCalls(), saves);
    // A walk through every leaf, from the first entry, maps other pages again.
    KeyString k;
    KeySearch(table_, 1, r, k);
    ASSERT_TRUE(DbStatus.ok);
    int steps = 1;
    for (KeyNext(table_, 1, r, k); DbStatus.ok; KeyNext(table_, 1, r, k)) ++steps;
    EXPECT_EQ(steps, 400);
    EXPECT_GT(MapCalls(), maps);
    EXPECT_EQ(SaveCalls(), saves);
}

TEST_P(CacheInStore, CallDuringAnOperationIsRefused) {
    AddMany(0, 100);
    std::uint16_t nestedCode = 0;
    int nestedCalls = 0;
    FileServices services = FileServicesActive();
    FileServices inner = services;
    DbTable* table = table_;
    services.pwrite = [&, inner](int fd, const void* b, std::size_t n, off_t o) {
        if (nestedCalls++ == 0) {
            // What a callback or an interrupt would do in the middle of the
            // operation; the outer operation's status is kept around it.
            DbStatusRecord outer = DbStatus;
            TableKeyCount(table);
            nestedCode = DbStatus.code;
            DbStatus = outer;
        }
        return inner.pwrite(fd, b, n, o);
    };
    {
        FileServicesScope scope(services);
        KeyAdd(table_, 1, 1000, KeyString("nested"));
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    EXPECT_EQ(nestedCode, DbCode::engineBusy);
    // Between operations the engine takes calls again.
    EXPECT_EQ(TableKeyCount(table_), 1);
    EXPECT_TRUE(DbStatus.ok);
    IndexCheckReport report;
    ASSERT_TRUE(IndexCheck(table_, 1, report));
    EXPECT_TRUE(report.Clean()) << report.Summary();
    EXPECT_EQ(report.entries, 101);
}

TEST(CacheWithoutStore, SmallManagerLeavesTheCacheOnTheHeap) {
    EmsStoreStop();
    ems::Emulation small;
    small.totalPages = 11;
    ems::EmulationSet(small);
    EmsStoreStart();
    EXPECT_FALSE(EmsStoreAvailable());
    heap::BudgetReset();
    EngineStart(kMinimumHeapPagesFlag + 20000, 300);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(PageCacheCount(), 8);
    EXPECT_EQ(PageCacheExpandedCount(), 0);
    EngineStop();
    ems::EmulationSet(ems::Emulation{});
}

}  // namespace
