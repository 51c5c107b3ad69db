// Journaled RecordAdd and RecordDelete under failures and power losses: every
// file call of the operation fails in turn, every write is cut short, and
// the operation is cut at every step with unsynced writes kept or dropped.
// After reopening, the table holds the state before or after the operation,
// never a third one; a reported rollback means exactly the state before.
#include <cerrno>
#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};
constexpr std::size_t L = 157;

std::vector<std::uint8_t> Record(int tag) {
    std::vector<std::uint8_t> r(L, 0);
    for (std::size_t i = 4; i < L; ++i) r[i] = std::uint8_t(tag * 13 + i);
    return r;
}

// What a data file means: its header, its free chain and its records in use.
struct DataState {
    std::int32_t head = 0, count = 0, highest = 0;
    std::vector<std::int32_t> chain;
    std::map<std::int32_t, std::vector<std::uint8_t>> records;
    bool operator==(const DataState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DataState& s) {
    out << "head " << s.head << " count " << s.count << " highest " << s.highest << " chain";
    for (auto c : s.chain) out << ' ' << c;
    out << " records";
    for (const auto& [n, r] : s.records) out << ' ' << n << ":" << int(r[4]) << "/" << LeI32(r, 0);
    return out;
}

DataState StateOf(const std::vector<std::uint8_t>& data) {
    DataState s;
    s.head = LeI32(data, 0);
    s.count = LeI32(data, 4);
    s.highest = LeI32(data, 8);
    std::set<std::int32_t> free;
    for (std::int32_t at = s.head; at != -1 && s.chain.size() <= std::size_t(s.highest);) {
        s.chain.push_back(at);
        free.insert(at);
        if (at < 1 || std::size_t(at + 1) * L > data.size()) break;
        at = LeI32(data, at * L);
    }
    for (std::int32_t n = 1; n <= s.highest; ++n) {
        if (free.count(n)) continue;
        if ((n + 1) * L > data.size()) {
            s.records[n] = {};
            continue;
        }
        s.records[n].assign(data.begin() + n * L, data.begin() + (n + 1) * L);
    }
    return s;
}

struct Operation {
    const char* name;
    std::function<void(DbTable*)> run;
    std::uint16_t rolledBack;
};

class RecordFaultTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        TableCreate(base / "Song", 157, 3, kSongKeys);
        DbTable* t = nullptr;
        TableOpen(t, base / "Song", true);
        for (int i = 1; i <= 6; ++i) {
            RecordNumber n = 0;
            RecordAdd(t, n, Record(i));
        }
        const bool withChain = GetParam() != 2;
        if (withChain) {
            RecordDelete(t, 2);
            RecordDelete(t, 4);  // chain 4 -> 2
        }
        TableClose(t);
        ASSERT_TRUE(DbStatus.ok);
        snapshot = DirectoryImages(base.path());
        before = StateOf(snapshot["SONG.DAT"]);
        const std::vector<std::int32_t> chain =
            withChain ? std::vector<std::int32_t>{4, 2} : std::vector<std::int32_t>{};
        ASSERT_EQ(before.chain, chain);

        DirectoryWrite(work.path(), snapshot);
        t = Open(work);
        Op().run(t);
        ASSERT_TRUE(DbStatus.ok);
        TableClose(t);
        after = StateOf(FileBytes(work / "SONG.DAT"));
        ASSERT_NE(after, before);
    }

    const Operation& Op() const {
        static const Operation ops[] = {
            {"add from the free chain",
             [](DbTable* t) {
                 RecordNumber n = 0;
                 RecordAdd(t, n, Record(40));
             },
             DbCode::addRolledBack},
            {"delete", [](DbTable* t) { RecordDelete(t, 5); }, DbCode::deleteRolledBack},
            {"add a new slot (no free chain)",
             [](DbTable* t) {
                 RecordNumber n = 0;
                 RecordAdd(t, n, Record(70));
             },
             DbCode::addRolledBack},
        };
        return ops[GetParam()];
    }

    DbTable* Open(const TempDir& dir) {
        DbTable* t = nullptr;
        TableOpen(t, dir / "Song", true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        return t;
    }

    // Reopens the table in `dir` (rolling back what is left) and reads it.
    DataState Reopened(const TempDir& dir) {
        DbTable* t = Open(dir);
        if (t == nullptr) return {};
        TableClose(t);
        EXPECT_TRUE(DbStatus.ok);
        EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
        return StateOf(FileBytes(dir / "SONG.DAT"));
    }

    // Runs the operation on a fresh copy with a fault armed by `arm`, ends
    // the program without writing anything, and checks the reopened state.
    void RunWithFault(const std::function<void(FaultInjector&)>& arm, const std::string& what) {
        SCOPED_TRACE(what);
        DirectoryWrite(work.path(), snapshot);
        DbTable* t = Open(work);
        DbStatusRecord result;
        bool fired;
        {
            FaultInjector faults;
            arm(faults);
            Op().run(t);
            result = DbStatus;
            fired = faults.Fired();
        }
        TableCloseInternal(t, false);
        StatusReset();
        DataState state = Reopened(work);
        if (!fired) return;
        if (result.ok) {
            EXPECT_EQ(state, after);
        } else if (result.code == Op().rolledBack) {
            EXPECT_EQ(state, before) << "code " << result.code;
        } else {
            EXPECT_TRUE(state == before || state == after)
                << "code " << result.code << ": " << state;
        }
    }

    TempDir base, work, crash;
    StartedEngine engine;
    FileImages snapshot;
    DataState before, after;
};

TEST_P(RecordFaultTest, EveryFileCallFailsInTurn) {
    DirectoryWrite(work.path(), snapshot);
    DbTable* t = Open(work);
    int calls;
    {
        FaultInjector counter;
        Op().run(t);
        calls = counter.Count(FileCall::any);
    }
    TableClose(t);
    ASSERT_GT(calls, 5);
    for (int n = 1; n <= calls; ++n)
        for (int error : {EIO, ENOSPC, ENOMEDIUM})
            RunWithFault([&](FaultInjector& f) { f.FailCall(FileCall::any, n, error); },
                         "call " + std::to_string(n) + " errno " + std::to_string(error));
}

TEST_P(RecordFaultTest, EveryWriteIsCutShort) {
    for (int n = 1; n <= 6; ++n)
        for (std::size_t bytes : {0, 1, 3})
            RunWithFault([&](FaultInjector& f) { f.ShortWrite(n, bytes); },
                         "write " + std::to_string(n) + " short to " + std::to_string(bytes));
}

TEST_P(RecordFaultTest, RollbackCodeMeansTheStateBefore) {
    // A failed write of the record itself is always rolled back.
    DirectoryWrite(work.path(), snapshot);
    DbTable* t = Open(work);
    {
        FaultInjector faults;
        faults.FailCall(FileCall::write, 2, EIO);
        Op().run(t);
        EXPECT_EQ(DbStatus.code, Op().rolledBack);
    }
    EXPECT_EQ(FileBytes(work / "SONG.DIA").size(), 1u);
    EXPECT_EQ(StateOf(FileBytes(work / "SONG.DAT")), before);
    TableClose(t);
}

TEST_P(RecordFaultTest, PowerLossAtEveryStep) {
    DirectoryWrite(work.path(), snapshot);
    CrashSimulator sim(work.path());
    DbTable* t = Open(work);
    Op().run(t);
    ASSERT_TRUE(DbStatus.ok);
    int steps = sim.Steps();
    TableClose(t);
    ASSERT_GE(steps, 7);
    struct Mode {
        CrashMode mode;
        std::uint32_t seed;
    } modes[] = {{CrashMode::keepAll, 0}, {CrashMode::dropAll, 0}, {CrashMode::random, 1},
                 {CrashMode::random, 2},  {CrashMode::random, 3},  {CrashMode::random, 4}};
    for (int k = 0; k <= steps; ++k) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(testing::Message()
                         << "step " << k << " mode " << int(m.mode) << " seed " << m.seed << "\n"
                         << sim.Describe(k));
            sim.MaterializeInto(crash.path(), k, m.mode, m.seed);
            DataState state = Reopened(crash);
            EXPECT_TRUE(state == before || state == after) << state;
            if (k == steps) {
                EXPECT_EQ(state, after);
            }
            if (k == 0) {
                EXPECT_EQ(state, before);
            }
        }
    }
}

// A failing operation rolls back at once; a power loss at any step of that
// rollback still gives the state before or after on reopening.
TEST_P(RecordFaultTest, PowerLossDuringTheRollbackOfAFailedOperation) {
    DirectoryWrite(work.path(), snapshot);
    DbTable* t = Open(work);
    int calls;
    {
        FaultInjector counter;
        Op().run(t);
        calls = counter.Count(FileCall::any);
    }
    TableClose(t);
    for (int n = 1; n <= calls; ++n) {
        DirectoryWrite(work.path(), snapshot);
        CrashSimulator sim(work.path());
        t = Open(work);
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            Op().run(t);
        }
        TableCloseInternal(t, false);
        StatusReset();
        for (int k = 0; k <= sim.Steps(); ++k) {
            for (CrashMode mode : {CrashMode::keepAll, CrashMode::dropAll, CrashMode::random}) {
                SCOPED_TRACE(testing::Message() << "failing call " << n << " step " << k << " mode "
                                                << int(mode) << "\n"
                                                << sim.Describe(k));
                sim.MaterializeInto(crash.path(), k, mode, std::uint32_t(n * 31 + k));
                DataState state = Reopened(crash);
                EXPECT_TRUE(state == before || state == after) << state;
            }
        }
    }
}

// The protocol's system calls and no more.
TEST_P(RecordFaultTest, SystemCallsPerOperation) {
    DirectoryWrite(work.path(), snapshot);
    DbTable* t = Open(work);
    FaultInjector counter;
    Op().run(t);
    // Entry write, commit, record or link write, header write, commit,
    // truncation, commit; a slot from the chain adds the read of its link, a
    // deletion the read of the record's status.
    const int expected[] = {8, 8, 7};
    EXPECT_EQ(counter.Count(FileCall::any), expected[GetParam()]);
    EXPECT_EQ(counter.Count(FileCall::commit), 3);
    TableClose(t);
}

std::string OperationName(const ::testing::TestParamInfo<int>& info) {
    const char* names[] = {"AddFromChain", "Delete", "AddNew"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Operations, RecordFaultTest, ::testing::Values(0, 1, 2), OperationName);

}  // namespace
