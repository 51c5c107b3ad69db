// Tables without journal under power loss: the in-use byte reads 0 on disk
// only when everything it guards is durable. Cut at every step of a run of
// changes followed by TableFlush or TableClose, a table that opens (in-use
// byte 0) holds either its old state or its whole new state; anything else
// must ask for a rebuild (10010).
#include <gtest/gtest.h>

#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"

namespace {

const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};

std::vector<std::uint8_t> Record(int tag) {
    std::vector<std::uint8_t> r(157, 0);
    for (std::size_t i = 4; i < r.size(); ++i) r[i] = std::uint8_t(tag + i);
    return r;
}

class TableFlushCrashTest : public ::testing::TestWithParam<bool> {
  protected:
    TempDir work, crash;
    StartedEngine engine;
};

TEST_P(TableFlushCrashTest, AnOpenableTableIsOldOrCompletelyNew) {
    const bool byClose = GetParam();
    TableCreate(work / "Song", 157, 3, kSongKeys);
    ASSERT_TRUE(DbStatus.ok);
    CrashSimulator sim(work.path());
    DbTable* table = nullptr;
    TableOpen(table, work / "Song", false);
    for (int i = 1; i <= 3; ++i) {
        RecordNumber n = 0;
        RecordAdd(table, n, Record(i));
    }
    if (byClose)
        TableClose(table);
    else
        TableFlush(table);
    ASSERT_TRUE(DbStatus.ok);
    if (table) TableClose(table);

    int opened = 0, refused = 0;
    for (int k = 0; k <= sim.Steps(); ++k) {
        for (int variant = 0; variant < 10; ++variant) {
            // All kept, all dropped, then random mixes.
            CrashMode mode = variant == 0   ? CrashMode::keepAll
                             : variant == 1 ? CrashMode::dropAll
                                            : CrashMode::random;
            SCOPED_TRACE(testing::Message() << "step " << k << " variant " << variant << "\n"
                                            << sim.Describe(k));
            sim.MaterializeInto(crash.path(), k, mode, std::uint32_t(k * 16 + variant));
            DbTable* t = nullptr;
            TableOpen(t, crash / "Song", false);
            if (!DbStatus.ok) {
                EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);
                ++refused;
                continue;
            }
            ++opened;
            std::int32_t count = RecordCount(t);
            EXPECT_TRUE(count == 0 || count == 3) << count;
            for (RecordNumber n = 1; n <= count; ++n) {
                std::vector<std::uint8_t> r(157);
                RecordGet(t, n, r);
                EXPECT_TRUE(DbStatus.ok);
                EXPECT_EQ(r, Record(n)) << n;
            }
            TableClose(t);
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

// The same with an index: enough entries for key 1 to split its root, so
// that several pages and the key header reach the disk at the flush. A table
// that opens has either no entry or every record with its whole, sound index;
// a torn index is never marked clean.
TEST_P(TableFlushCrashTest, AnOpenableTableHasItsWholeIndex) {
    const bool byClose = GetParam();
    constexpr int kRecords = 70;
    TableCreate(work / "Song", 157, 3, kSongKeys);
    ASSERT_TRUE(DbStatus.ok);
    CrashSimulator sim(work.path());
    DbTable* table = nullptr;
    TableOpen(table, work / "Song", false);
    for (int i = 1; i <= kRecords; ++i) {
        RecordNumber n = 0;
        RecordAdd(table, n, Record(i));
        KeyAdd(table, 1, n, KeyString("KEY " + std::to_string(1000 + i)));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    if (byClose)
        TableClose(table);
    else
        TableFlush(table);
    ASSERT_TRUE(DbStatus.ok);
    if (table) TableClose(table);

    int opened = 0, refused = 0;
    for (int k = 0; k <= sim.Steps(); ++k) {
        for (int variant = 0; variant < 4; ++variant) {
            CrashMode mode = variant == 0   ? CrashMode::keepAll
                             : variant == 1 ? CrashMode::dropAll
                                            : CrashMode::random;
            SCOPED_TRACE(testing::Message() << "step " << k << " variant " << variant);
            sim.MaterializeInto(crash.path(), k, mode, std::uint32_t(k * 8 + variant));
            DbTable* t = nullptr;
            TableOpen(t, crash / "Song", false);
            if (!DbStatus.ok) {
                EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);
                ++refused;
                continue;
            }
            ++opened;
            std::int32_t count = RecordCount(t);
            IndexCheckReport report;
            ASSERT_TRUE(IndexCheck(t, 1, report)) << DbStatus.code;
            EXPECT_TRUE(report.Clean()) << report.Summary();
            if (count == 0) {
                EXPECT_EQ(report.entries, 0);
            } else {
                EXPECT_EQ(count, kRecords);
                EXPECT_EQ(report.entries, kRecords);
                EXPECT_GT(report.depth, 1);
                RecordNumber found = 0;
                KeyFind(t, 1, found, KeyString("KEY 1037"));
                EXPECT_TRUE(DbStatus.ok);
                EXPECT_EQ(found, 37);
            }
            TableClose(t);
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, TableFlushCrashTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "close" : "flush"; });

}  // namespace
