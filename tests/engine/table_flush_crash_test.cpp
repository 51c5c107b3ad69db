// Tables without journal under power loss: the in-use byte reads 0 on disk
// only when everything it guards is durable. Cut at every step of a run of
// changes followed by TableFlush or TableClose, a table that opens (in-use
// byte 0) holds either its old state or its whole new state; anything else
// must ask for a rebuild (10010).
#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Ends, TableFlushCrashTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "close" : "flush"; });

}  // namespace
