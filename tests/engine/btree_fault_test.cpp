// Failure at every file call, and power loss at every step, of key changes
// on a journaled table: a split that takes two pages from the free chain
// (leaf split and new root), a shift into a neighbour, and a deletion that
// merges two leaves and collapses the root. Reopening must give the index
// before or after the operation, never a third state, with every invariant
// of the tree and its free chain intact.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/btree_fixture.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

using namespace btree_test;
using namespace index_page;

namespace {

using Entries = std::vector<std::pair<std::string, RecordNumber>>;

struct Scenario {
    const char* name;
    // Builds the state before the operation (table without journal).
    std::function<void(DbTable*)> build;
    // The operation; true when it succeeded.
    std::function<bool(DbTable*)> run;
};

bool AddN(DbTable* t, int n) {
    KeyAdd(t, 1, n, KeyString(NumberKey(n)));
    return DbStatus.ok;
}
bool RemoveN(DbTable* t, int n) {
    KeyDelete(t, 1, 0, KeyString(NumberKey(n)));
    return DbStatus.ok;
}
void AddRange(DbTable* t, int from, int to, int step) {
    for (int n = from; n <= to; n += step) ASSERT_TRUE(AddN(t, n)) << n << " " << DbStatus.code;
}

// A root leaf of 62 entries and two pages on the free chain: 63 entries split
// into two leaves, then one removal merges them and collapses the root.
void RootLeafWithTwoFreePages(DbTable* t) {
    AddRange(t, 10, 630, 10);
    ASSERT_TRUE(RemoveN(t, 10));
    ASSERT_EQ(t->descriptors[1].freeCount, 2);
}

const Scenario kScenarios[] = {
    {"SplitTakingTwoFreePages", RootLeafWithTwoFreePages, [](DbTable* t) { return AddN(t, 15); }},
    {"ShiftIntoNeighbour",
     [](DbTable* t) {
         AddRange(t, 10, 630, 10);   // two leaves of 31
         AddRange(t, 640, 720, 10);  // right leaf 40
         AddRange(t, 5, 305, 10);    // left leaf 62
     },
     [](DbTable* t) { return AddN(t, 2); }},
    {"MergeAndCollapse", [](DbTable* t) { AddRange(t, 10, 630, 10); },
     [](DbTable* t) { return RemoveN(t, 10); }},
    {"BorrowInTwoLevels",
     [](DbTable* t) {
         AddRange(t, 10, 630, 10);
         AddRange(t, 1000, 1020, 10);
     },
     [](DbTable* t) { return RemoveN(t, 320); }},  // inner entry: predecessor, then borrow
};

void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.name;
}

class BtreeFaults : public ::testing::TestWithParam<Scenario> {
  protected:
    void SetUp() override {
        EngineStart(kMinimumHeapPagesFlag + 20000, 0);
        ASSERT_TRUE(DbStatus.ok);
        const Scenario& s = GetParam();
        // The state before the operation, built without journal, and the
        // entries before and after it.
        const std::string base = base_ / "T";
        const KeyDescription key{10, 0};
        TableCreate(base, 32, 1, std::span<const KeyDescription>(&key, 1));
        ASSERT_TRUE(DbStatus.ok);
        DbTable* t = nullptr;
        TableOpen(t, base, false);
        ASSERT_TRUE(DbStatus.ok);
        s.build(t);
        if (HasFatalFailure()) return;
        TableClose(t);
        ASSERT_TRUE(DbStatus.ok);
        images_ = DirectoryImages(base_.path());

        t = OpenIn(work_.path());
        ASSERT_NE(t, nullptr);
        before_ = EntriesOf(t);
        const std::int32_t freeBefore = t->descriptors[1].freeCount;
        ASSERT_TRUE(s.run(t)) << DbStatus.code;
        if (std::string(s.name) == "SplitTakingTwoFreePages") {
            ASSERT_EQ(freeBefore, 2);
            ASSERT_EQ(t->descriptors[1].freeCount, 0) << "both pages came from the chain";
        }
        after_ = EntriesOf(t);
        TableClose(t);
        ASSERT_NE(before_, after_);
    }
    void TearDown() override {
        EngineStop();
        heap::BudgetReset();
    }

    // Puts the base files into `dir` and opens the table there, journaled.
    DbTable* OpenIn(const std::string& dir) {
        DirectoryWrite(dir, images_);
        return Reopen(dir);
    }
    DbTable* Reopen(const std::string& dir) {
        DbTable* t = nullptr;
        TableOpen(t, dir + "/T", true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        return t;
    }
    static Entries EntriesOf(DbTable* t) {
        Entries out;
        t->descriptors[1].searchPath = SearchPath{};
        t->descriptors[1].searchPath.valid = true;
        RecordNumber r = 0;
        KeyString k;
        for (;;) {
            KeyNext(t, 1, r, k);
            if (!DbStatus.ok) break;
            out.emplace_back(k.Text(), r);
        }
        return out;
    }
    // Reopens the files in `dir` and checks that they hold `expected` (or
    // either state when it is empty) with a sound tree.
    void ExpectState(const std::string& dir, const Entries* expected, const std::string& what) {
        DbTable* t = Reopen(dir);
        ASSERT_NE(t, nullptr) << what;
        const Entries now = EntriesOf(t);
        if (expected)
            EXPECT_EQ(now, *expected) << what;
        else
            EXPECT_TRUE(now == before_ || now == after_) << what << ": a third state";
        IndexCheckReport report;
        ASSERT_TRUE(IndexCheck(t, 1, report)) << what;
        EXPECT_TRUE(report.Clean()) << what << ": " << report.Summary();
        EXPECT_EQ(FileBytes(dir + "/T.DIA").size(), 1u) << what;
        TableClose(t);
    }

    TempDir base_, work_, crash_;
    FileImages images_;
    Entries before_, after_;
};

TEST_P(BtreeFaults, EveryFileCallFailsInTurn) {
    const Scenario& s = GetParam();
    int calls = 0;
    {
        DbTable* t = OpenIn(work_.path());
        ASSERT_NE(t, nullptr);
        FaultInjector counter;
        ASSERT_TRUE(s.run(t));
        calls = counter.Count(FileCall::any);
        TableClose(t);
    }
    ASSERT_GT(calls, 3);
    const std::uint16_t rolledBack = std::string(s.name).find("Split") != std::string::npos ||
                                             std::string(s.name).find("Shift") != std::string::npos
                                         ? DbCode::keyAddRolledBack
                                         : DbCode::keyDeleteRolledBack;
    for (int n = 1; n <= calls; ++n) {
        const std::string what = std::string(s.name) + ", call " + std::to_string(n) + " fails";
        DbTable* t = OpenIn(work_.path());
        ASSERT_NE(t, nullptr);
        bool ok = false;
        std::uint16_t code = 0;
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            ok = s.run(t);
            code = DbStatus.code;
            EXPECT_TRUE(faults.Fired()) << what;
        }
        TableClose(t);
        if (ok)
            ExpectState(work_.path(), &after_, what + ": success");
        else if (code == rolledBack)
            ExpectState(work_.path(), &before_, what + ": rolled back");
        else
            ExpectState(work_.path(), nullptr, what + " (code " + std::to_string(code) + ")");
    }
}

TEST_P(BtreeFaults, PowerLossAtEveryStep) {
    const Scenario& s = GetParam();
    std::vector<std::pair<std::string, FileImages>> cuts;
    {
        DirectoryWrite(work_.path(), images_);
        CrashSimulator sim(work_.path());  // sees the open, so that it knows the files
        DbTable* t = Reopen(work_.path());
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(s.run(t));
        EXPECT_GE(sim.Commits(), 3) << "journal, index file, journal after truncation";
        for (int k = 0; k <= sim.Steps(); ++k) {
            const std::pair<CrashMode, std::uint32_t> modes[] = {{CrashMode::keepAll, 0},
                                                                 {CrashMode::dropAll, 0},
                                                                 {CrashMode::random, 1},
                                                                 {CrashMode::random, 2},
                                                                 {CrashMode::random, 3}};
            for (auto [mode, seed] : modes)
                cuts.emplace_back(std::string(s.name) + ", power lost after step " +
                                      std::to_string(k) + " (mode " + std::to_string(int(mode)) +
                                      "/" + std::to_string(seed) + "): " + sim.Describe(k),
                                  sim.Materialize(k, mode, seed));
        }
        TableClose(t);
    }
    for (const auto& [what, images] : cuts) {
        DirectoryWrite(crash_.path(), images);
        ExpectState(crash_.path(), nullptr, what);
    }
}

TEST_P(BtreeFaults, DiskFullFromTheFirstWrite) {
    // Nothing reaches the disk, not even the rollback's own writes: the table
    // keeps its state, and the next open finds it with every free-chain link.
    const Scenario& s = GetParam();
    DbTable* t = OpenIn(work_.path());
    ASSERT_NE(t, nullptr);
    {
        FaultInjector faults;
        faults.FailFrom(FileCall::write, 1, ENOSPC);
        EXPECT_FALSE(s.run(t));
    }
    TableClose(t);
    ExpectState(work_.path(), &before_, std::string(s.name) + ": no write reached the disk");
}

INSTANTIATE_TEST_SUITE_P(Ops, BtreeFaults, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
