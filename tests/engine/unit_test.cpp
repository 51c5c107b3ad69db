// Units of several changes of one journaled table: nothing reaches a file
// before the commit and reads in between see the changes; the commits a unit
// makes and their order; a refusal or failure anywhere takes back the whole
// unit, a refused duplicate byte for byte; a unit larger than the page cache
// under power loss at every step, journaling each page once; a unit on one
// table while another table evicts its pages; a rewritten record under
// failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <sstream>

#include "engine/index/index_page.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_unit.h"
#include "tests/engine/btree_fixture.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"
#include "tests/engine/support/table_state.h"

using namespace btree_test;

// Every how many steps the power-loss loops cut a run (the rerun with the
// cache in the expanded-memory store, slower per page, cuts fewer).
#ifndef UNIT_TEST_CUT_STRIDE
#define UNIT_TEST_CUT_STRIDE 1
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kRecordLength = 157;
const std::vector<KeyDescription> kSongLikeKeys = {{100, 0}, {50, 1}, {50, 1}};

Bytes Record(int tag) {
    Bytes r(kRecordLength, 0);
    for (int i = 4; i < kRecordLength; ++i) r[std::size_t(i)] = std::uint8_t(tag * 7 + i);
    r[4] = std::uint8_t(tag);
    r[5] = std::uint8_t(tag >> 8);
    return r;
}

// Key 1 is unique per tag, its digits reversed so that neighbouring tags
// land far apart; keys 2 and 3 repeat.
std::string KeyText(int tag, int key) {
    if (key == 1) {
        const std::string digits = NumberKey(tag);
        return "Title " + std::string(digits.rbegin(), digits.rend());
    }
    if (key == 2) return "Artist " + NumberKey(tag % 13, 3);
    return "Album " + NumberKey(tag % 7, 3);
}

bool Save(DbTable* t, int tag, RecordNumber* number = nullptr) {
    RecordNumber n = 0;
    RecordAdd(t, n, Record(tag));
    for (int k = 1; k <= 3 && DbStatus.ok; ++k) KeyAdd(t, k, n, KeyString(KeyText(tag, k)));
    if (number) *number = n;
    return DbStatus.ok;
}

// Removes record n, saved with `tag`, with its keys.
bool RemoveSong(DbTable* t, RecordNumber n, int tag) {
    for (int k = 1; k <= 3 && DbStatus.ok; ++k) KeyDelete(t, k, n, KeyString(KeyText(tag, k)));
    if (DbStatus.ok) RecordDelete(t, n);
    return DbStatus.ok;
}

// The names of the files committed, in order, among the first `steps` steps.
std::vector<std::string> CommitOrder(const CrashSimulator& sim, int from) {
    std::vector<std::string> names;
    std::istringstream lines(sim.Describe(sim.Steps()));
    std::string line;
    for (int i = 0; std::getline(lines, line); ++i) {
        std::istringstream words(line);
        std::string number, kind, name;
        words >> number >> kind >> name;
        if (i >= from && kind == "commit") names.push_back(name);
    }
    return names;
}

// The (key, page) of every page entry of a journal file.
std::vector<std::pair<int, std::int32_t>> JournaledPages(const Bytes& journal,
                                                         const std::vector<int>& keyLengths) {
    std::vector<std::pair<int, std::int32_t>> pages;
    std::size_t at = 1;
    while (at + 2 <= journal.size()) {
        const int tag = LeU16(journal, at);
        if (tag == 1000) {
            at += 34;
            continue;
        }
        const int key = LeU16(journal, at + 2);
        const std::size_t items = std::size_t(tag) * std::size_t(keyLengths[std::size_t(key)] + 9);
        pages.emplace_back(key, LeI32(journal, at + 6 + items));
        at += 6 + items + 8;
    }
    return pages;
}

class UnitTest : public IndexFixture {
  protected:
    // A song-like table of `records` records saved without journal, then
    // opened with the journal.
    DbTable* Songs(const std::string& name, int records) {
        Create(name, kRecordLength, kSongLikeKeys);
        DbTable* t = Open(name, false);
        for (int i = 1; i <= records; ++i) EXPECT_TRUE(Save(t, i)) << i << " " << DbStatus.code;
        Close(t);
        return Open(name, true);
    }
    FileImages Files(const std::string& name) const {
        FileImages files;
        for (const char* ext : {".DAT", ".IX", ".DIA"})
            files[name + ext] = ReadFileBytes(Path(name + ext));
        return files;
    }
};

TEST_F(UnitTest, NothingIsWrittenBeforeTheCommitAndReadsSeeTheChanges) {
    DbTable* t = Songs("U", 30);
    ASSERT_TRUE(RemoveSong(t, 5, 5));  // slot 5 heads the free chain
    const FileImages before = Files("U");
    const std::int32_t count = RecordCount(t);
    RecordNumber added = 0;
    {
        FaultInjector counter;
        UnitBegin(t);
        ASSERT_TRUE(DbStatus.ok);
        ASSERT_TRUE(Save(t, 100, &added));
        EXPECT_EQ(added, 5);
        // Record 7 rewritten with a new key 1, record 9 removed.
        RecordPut(t, 7, Record(107));
        KeyDelete(t, 1, 7, KeyString(KeyText(7, 1)));
        KeyAdd(t, 1, 7, KeyString(KeyText(107, 1)));
        ASSERT_TRUE(DbStatus.ok);
        ASSERT_TRUE(RemoveSong(t, 9, 9));

        Bytes r(kRecordLength);
        RecordGet(t, added, r);
        EXPECT_EQ(r, Record(100));
        RecordGet(t, 7, r);
        EXPECT_EQ(r, Record(107));
        RecordGet(t, 9, r);
        EXPECT_EQ(LeI32(r, 0), -1) << "a freed slot holds its link";
        EXPECT_EQ(RecordCount(t), count);
        const std::pair<int, RecordNumber> finds[] = {{100, added}, {107, 7}, {7, 0}, {9, 0}};
        for (auto [tag, expected] : finds) {
            RecordNumber found = 0;
            KeyFind(t, 1, found, KeyString(KeyText(tag, 1)));
            if (expected == 0) {
                EXPECT_EQ(DbStatus.code, DbCode::keyNotFound) << tag;
            } else {
                EXPECT_EQ(found, expected) << tag;
            }
        }
        EXPECT_EQ(counter.Count(FileCall::write), 0);
        EXPECT_EQ(counter.Count(FileCall::commit), 0);
        EXPECT_EQ(Files("U"), before);
        UnitCommit(t);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    const TableState after = TableStateOf(t);
    EXPECT_EQ(after.records.at(added), Record(100));
    EXPECT_EQ(after.records.at(7), Record(107));
    EXPECT_EQ(after.records.count(9), 0u);
    EXPECT_EQ(ReadFileBytes(Path("U.DIA")).size(), 1u);
    Close(t);
    t = Open("U", true);
    EXPECT_EQ(TableStateOf(t), after);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(Check(t, k).Clean()) << k;
}

TEST_F(UnitTest, TheCommitsOfAUnit) {
    struct Case {
        const char* what;
        bool inUnit;
        std::function<bool(DbTable*)> change;
        std::vector<std::string> commits;
    } cases[] = {
        // A save changes both files: the journal before anything is written,
        // each file once, and the truncation of the journal.
        {"song save",
         true,
         [](DbTable* t) { return Save(t, 500); },
         {"U.DIA", "U.IX", "U.DAT", "U.DIA"}},
        {"song save without unit",
         false,
         [](DbTable* t) { return Save(t, 501); },
         {"U.DIA", "U.DAT", "U.DIA", "U.DIA", "U.IX", "U.DIA", "U.DIA", "U.IX", "U.DIA", "U.DIA",
          "U.IX", "U.DIA"}},
        {"a key changed",
         true,
         [](DbTable* t) {
             KeyDelete(t, 2, 3, KeyString(KeyText(3, 2)));
             KeyAdd(t, 2, 3, KeyString("Artist changed"));
             return DbStatus.ok;
         },
         {"U.DIA", "U.IX", "U.DIA"}},
        // Rewritten records need no before-image.
        {"two records rewritten",
         true,
         [](DbTable* t) {
             RecordPut(t, 4, Record(204));
             RecordPut(t, 6, Record(206));
             return DbStatus.ok;
         },
         {"U.DAT"}},
        {"nothing", true, [](DbTable*) { return true; }, {}},
    };
    DbTable* t = Songs("U", 40);
    for (const Case& c : cases) {
        CrashSimulator sim(dir_);
        FaultInjector counter;
        if (c.inUnit) UnitBegin(t);
        ASSERT_TRUE(c.change(t)) << c.what << " " << DbStatus.code;
        if (c.inUnit) UnitCommit(t);
        ASSERT_TRUE(DbStatus.ok) << c.what << " " << DbStatus.code;
        EXPECT_EQ(counter.Count(FileCall::commit), int(c.commits.size())) << c.what;
        EXPECT_EQ(CommitOrder(sim, 0), c.commits) << c.what;
        EXPECT_EQ(ReadFileBytes(Path("U.DIA")).size(), 1u) << c.what;
    }
}

TEST_F(UnitTest, ARefusedDuplicateLeavesEveryFileByteForByte) {
    DbTable* t = Songs("U", 30);
    const FileImages before = Files("U");
    const TableState state = TableStateOf(t);
    UnitBegin(t);
    RecordNumber n = 0;
    RecordAdd(t, n, Record(300));
    ASSERT_TRUE(DbStatus.ok);
    KeyAdd(t, 1, n, KeyString(KeyText(12, 1)));  // record 12's name and album
    EXPECT_FALSE(DbStatus.ok);
    EXPECT_EQ(DbStatus.code, DbCode::duplicateKey);
    // The unit is over: what follows is refused until it is ended.
    KeyAdd(t, 2, n, KeyString(KeyText(300, 2)));
    EXPECT_EQ(DbStatus.code, DbCode::unitFailedEarlier);
    const UnitFailure failure = UnitFailureGet(t);
    EXPECT_EQ(failure.operation, 2);
    EXPECT_EQ(failure.step, UnitStep::keyAdd);
    EXPECT_EQ(failure.key, 1);
    EXPECT_EQ(failure.code, DbCode::duplicateKey);
    EXPECT_EQ(Files("U"), before);
    EXPECT_EQ(TableStateOf(t), state);
    UnitCommit(t);
    EXPECT_FALSE(DbStatus.ok);
    EXPECT_EQ(DbStatus.code, DbCode::duplicateKey) << "the commit reports the refusal";
    EXPECT_EQ(Files("U"), before);
    // The next unit starts afresh.
    UnitBegin(t);
    ASSERT_TRUE(Save(t, 300));
    UnitCommit(t);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(UnitFailureGet(t).code, 0);
    EXPECT_EQ(RecordCount(t), 31);
}

TEST_F(UnitTest, AnyFailingChangeTakesBackTheWholeUnit) {
    struct Case {
        const char* what;
        std::function<void(DbTable*, FaultInjector&)> change;
        UnitStep step;
        std::uint16_t code;
        std::uint16_t cause;
    } cases[] = {
        {"entry to remove missing",
         [](DbTable* t, FaultInjector&) { KeyDelete(t, 2, 3, KeyString("No such artist")); },
         UnitStep::keyDelete, DbCode::keyToRemoveNotFound, DbCode::keyToRemoveNotFound},
        {"key number outside the table",
         [](DbTable* t, FaultInjector&) { KeyAdd(t, 4, 3, KeyString("x")); }, UnitStep::keyAdd,
         DbCode::badKeyNumber, DbCode::badKeyNumber},
        {"key too long",
         [](DbTable* t, FaultInjector&) { KeyAdd(t, 2, 3, KeyString(std::string(60, 'a'))); },
         UnitStep::keyAdd, DbCode::keyTooLong, DbCode::keyTooLong},
        {"record 0 rewritten", [](DbTable* t, FaultInjector&) { RecordPut(t, 0, Record(1)); },
         UnitStep::recordPut, DbCode::putRecordZero, DbCode::putRecordZero},
        {"record 0 deleted", [](DbTable* t, FaultInjector&) { RecordDelete(t, 0); },
         UnitStep::recordDelete, DbCode::deleteRecordZero, DbCode::deleteRecordZero},
        {"status of the deleted record unreadable",
         [](DbTable* t, FaultInjector& faults) {
             faults.FailCall(FileCall::read, 1, EIO);
             RecordDelete(t, 8);
         },
         UnitStep::recordDelete, DbCode::deleteRolledBack, DbCode::systemFailure},
    };
    DbTable* t = Songs("U", 30);
    const FileImages before = Files("U");
    const TableState state = TableStateOf(t);
    for (const Case& c : cases) {
        UnitBegin(t);
        ASSERT_TRUE(Save(t, 400)) << c.what;
        {
            FaultInjector faults;
            c.change(t, faults);
        }
        EXPECT_FALSE(DbStatus.ok) << c.what;
        EXPECT_EQ(DbStatus.code, c.code) << c.what;
        const UnitFailure f = UnitFailureGet(t);
        EXPECT_EQ(f.operation, 5) << c.what;
        EXPECT_EQ(f.step, c.step) << c.what;
        EXPECT_EQ(f.code, c.code) << c.what;
        EXPECT_EQ(f.cause, c.cause) << c.what;
        EXPECT_EQ(TableStateOf(t), state) << c.what;
        UnitCancel(t);
        EXPECT_TRUE(DbStatus.ok) << c.what;
        EXPECT_EQ(Files("U"), before) << c.what;
    }
}

TEST_F(UnitTest, UnitsAreOpenedAndEndedInPairs) {
    DbTable* plain = Songs("P", 3);
    Close(plain);
    plain = Open("P", false);
    UnitBegin(plain);
    EXPECT_EQ(DbStatus.code, DbCode::unitNeedsJournal);
    DbTable* t = Songs("U", 3);
    UnitCommit(t);
    EXPECT_EQ(DbStatus.code, DbCode::unitNotOpen);
    UnitCancel(t);
    EXPECT_EQ(DbStatus.code, DbCode::unitNotOpen);
    UnitBegin(t);
    ASSERT_TRUE(DbStatus.ok);
    UnitBegin(t);
    EXPECT_EQ(DbStatus.code, DbCode::unitAlreadyOpen);
    // A cancelled unit leaves nothing; closing a table ends its unit.
    const TableState state = TableStateOf(t);
    ASSERT_TRUE(Save(t, 50));
    UnitCancel(t);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(TableStateOf(t), state);
    UnitBegin(t);
    ASSERT_TRUE(Save(t, 51));
    Close(t);
    t = Open("U", true);
    EXPECT_EQ(TableStateOf(t), state);
}

// With 8 buffers a unit of 16 saves and 3 removals dirties more pages
// than the cache holds: pages leave the cache before the commit, each after
// the journal holding its before-image. Cut at every step, the table
// reopens as before or after the unit; each page is journaled once.
TEST_F(UnitTest, AUnitLargerThanTheCache) {
    RestartWithPages(8);
    DbTable* t = Songs("U", 200);
    const TableState before = TableStateOf(t);
    Close(t);
    TempDir crash(true);
    CrashSimulator sim(dir_);
    t = Open("U", true);
    UnitBegin(t);
    for (int tag = 1000; tag < 1016; ++tag)
        ASSERT_TRUE(Save(t, tag)) << tag << " " << DbStatus.code;
    for (int tag : {3, 64, 199})
        ASSERT_TRUE(RemoveSong(t, tag, tag)) << tag << " " << DbStatus.code;
    const int beforeCommit = sim.Steps();
    UnitCommit(t);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    const TableState after = TableStateOf(t);
    Close(t);

    // Pages were written, and the journal committed, before the commit began.
    int pagesWritten = 0;
    {
        std::istringstream lines(sim.Describe(beforeCommit));
        for (std::string line; std::getline(lines, line);)
            if (line.find("write U.IX") != std::string::npos) ++pagesWritten;
    }
    EXPECT_GT(pagesWritten, 0);
    const std::vector<std::string> commits = CommitOrder(sim, 0);
    ASSERT_GE(commits.size(), 5u);
    EXPECT_EQ(commits.front(), "U.DIA");

    // The journal just before its truncation: every page entry once.
    int truncation = 0;
    {
        std::istringstream lines(sim.Describe(sim.Steps()));
        int i = 0;
        for (std::string line; std::getline(lines, line); ++i)
            if (line.find("truncate U.DIA to 1") != std::string::npos) truncation = i;
    }
    const Bytes journal = sim.Materialize(truncation, CrashMode::keepAll)["U.DIA"];
    const auto pages = JournaledPages(journal, {0, 100, 50, 50});
    EXPECT_GT(pages.size(), 8u);
    const std::set<std::pair<int, std::int32_t>> distinct(pages.begin(), pages.end());
    EXPECT_EQ(distinct.size(), pages.size());

    for (int k = 0; k <= sim.Steps(); k += UNIT_TEST_CUT_STRIDE) {
        // All kept and all dropped at every step, a random mix at every other.
        std::vector<CrashMode> modes = {CrashMode::keepAll, CrashMode::dropAll};
        if (k % 2 == 1) modes.push_back(CrashMode::random);
        for (CrashMode mode : modes) {
            const std::uint32_t seed = std::uint32_t(k);
            SCOPED_TRACE(testing::Message()
                         << "power lost after step " << k << " mode " << int(mode) << "\n"
                         << sim.Describe(k));
            sim.MaterializeInto(crash.path(), k, mode, seed);
            DbTable* c = nullptr;
            TableOpen(c, crash / "U", true);
            ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
            const TableState now = TableStateOf(c);
            if (k <= beforeCommit)
                EXPECT_EQ(now, before);
            else
                EXPECT_TRUE(now == before || now == after) << now;
            for (int key = 1; key <= 3; ++key) {
                IndexCheckReport report;
                ASSERT_TRUE(IndexCheck(c, key, report));
                EXPECT_TRUE(report.Clean()) << "key " << key << ": " << report.Summary();
            }
            TableClose(c);
        }
    }
}

// Slots freed by a unit and needed again by it: a removal merges two leaves
// and collapses the root (two pages to the free chain, a record slot too),
// then two saves split the leaf again with those pages. The pages are taken
// back without relinking them; the record slot is not taken back, since its
// contents have no before-image. Every file call failing in turn and a
// power loss at every step give the table before or after the unit.
TEST_F(UnitTest, SlotsFreedAndTakenAgainInOneUnit) {
    Create("F", 32, {{100, 0}});
    DbTable* t = Open("F", false);
    Bytes r(32, 0);
    for (int i = 1; i <= 63; ++i) {
        RecordNumber n = 0;
        r[4] = std::uint8_t(i);
        RecordAdd(t, n, r);
        KeyAdd(t, 1, n, KeyString(NumberKey(i * 10)));
    }
    ASSERT_TRUE(DbStatus.ok);
    ASSERT_EQ(t->descriptors[1].highestSlot, 3);
    Close(t);
    const FileImages base = DirectoryImages(dir_);
    auto change = [](DbTable* t) {
        UnitBegin(t);
        KeyDelete(t, 1, 1, KeyString(NumberKey(10)));
        RecordDelete(t, 1);
        Bytes r(32, 0);
        for (int i : {1001, 1002}) {
            RecordNumber n = 0;
            r[4] = std::uint8_t(i);
            RecordAdd(t, n, r);
            KeyAdd(t, 1, n, KeyString(NumberKey(i)));
        }
        UnitCommit(t);
        return DbStatus.ok;
    };
    auto fresh = [&](const std::string& dir) {
        DirectoryWrite(dir, base);
        DbTable* t = nullptr;
        TableOpen(t, dir + "/F", true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        return t;
    };
    TempDir work(true), crash(true);
    t = fresh(work.path());
    const TableState before = TableStateOf(t);
    int calls = 0;
    TableState after;
    {
        CrashSimulator sim(work.path());
        {
            FaultInjector counter;
            ASSERT_TRUE(change(t));
            calls = counter.Count(FileCall::any);
        }
        after = TableStateOf(t);
        EXPECT_EQ(t->descriptors[1].highestSlot, 3) << "the freed pages were taken again";
        EXPECT_EQ(after.chain, std::vector<RecordNumber>{1}) << "record slot 1 stays free";
        EXPECT_EQ(after.records.rbegin()->first, 65);
        TableClose(t);
        for (int k = 0; k <= sim.Steps(); k += UNIT_TEST_CUT_STRIDE) {
            for (CrashMode mode : {CrashMode::keepAll, CrashMode::dropAll, CrashMode::random}) {
                SCOPED_TRACE(testing::Message() << "power lost after step " << k << "\n"
                                                << sim.Describe(k));
                sim.MaterializeInto(crash.path(), k, mode, std::uint32_t(k));
                DbTable* c = nullptr;
                TableOpen(c, crash / "F", true);
                ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
                const TableState now = TableStateOf(c);
                EXPECT_TRUE(now == before || now == after) << now;
                IndexCheckReport report;
                ASSERT_TRUE(IndexCheck(c, 1, report));
                EXPECT_TRUE(report.Clean()) << report.Summary();
                TableClose(c);
            }
        }
    }
    for (int n = 1; n <= calls; ++n) {
        t = fresh(work.path());
        bool ok = false;
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            ok = change(t);
        }
        TableCloseInternal(t, false);
        StatusReset();
        TableOpen(t, work / "F", true);
        ASSERT_TRUE(DbStatus.ok) << "call " << n;
        EXPECT_EQ(TableStateOf(t), ok ? after : before) << "call " << n << " fails";
        IndexCheckReport report;
        ASSERT_TRUE(IndexCheck(t, 1, report));
        EXPECT_TRUE(report.Clean()) << "call " << n << ": " << report.Summary();
        TableClose(t);
    }
}

// A unit open on one table while another table's changes take every
// buffer: the unit's pages leave the cache only after its own journal is
// committed, and the other table's commits do not count for it.
TEST_F(UnitTest, AnotherTableTakesTheUnitsBuffers) {
    RestartWithPages(8);
    DbTable* a = Songs("A", 70);
    DbTable* b = Songs("B", 70);
    const TableState before = TableStateOf(a);
    Close(a);
    TempDir crash(true);
    CrashSimulator sim(dir_);
    a = Open("A", true);
    UnitBegin(a);
    ASSERT_TRUE(Save(a, 2000));  // its before-images are in memory only
    for (int tag = 3000; tag < 3003; ++tag) ASSERT_TRUE(Save(b, tag));
    const int beforeCommit = sim.Steps();
    UnitCommit(a);
    ASSERT_TRUE(DbStatus.ok);
    const TableState after = TableStateOf(a);
    Close(a);
    for (int k = 0; k <= sim.Steps(); k += UNIT_TEST_CUT_STRIDE) {
        for (CrashMode mode :
             {CrashMode::keepAll, k % 2 ? CrashMode::random : CrashMode::dropAll}) {
            SCOPED_TRACE(testing::Message() << "power lost after step " << k << "\n"
                                            << sim.Describe(k));
            FileImages files = sim.Materialize(k, mode, std::uint32_t(k));
            FileImages onlyA;
            for (auto& [name, bytes] : files)
                if (name.rfind("A.", 0) == 0) onlyA[name] = bytes;
            DirectoryWrite(crash.path(), onlyA);
            DbTable* c = nullptr;
            TableOpen(c, crash / "A", true);
            ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
            const TableState now = TableStateOf(c);
            if (k <= beforeCommit)
                EXPECT_EQ(now, before);
            else
                EXPECT_TRUE(now == before || now == after);
            TableClose(c);
        }
    }
}

// A record rewritten in place with a changed key: a failure of any file
// call means the table as before, its contents included; success means
// after.
TEST_F(UnitTest, ARewrittenRecordUnderFailures) {
    DbTable* t = Songs("U", 40);
    Close(t);
    const FileImages base = Files("U");
    auto change = [](DbTable* t) {
        UnitBegin(t);
        KeyDelete(t, 1, 7, KeyString(KeyText(7, 1)));
        KeyAdd(t, 1, 7, KeyString(KeyText(707, 1)));
        KeyDelete(t, 2, 7, KeyString(KeyText(7, 2)));
        KeyAdd(t, 2, 7, KeyString(KeyText(707, 2)));
        RecordPut(t, 7, Record(707));
        UnitCommit(t);
        return DbStatus.ok;
    };
    auto fresh = [&]() {
        DirectoryWrite(dir_, base);
        return Open("U", true);
    };
    t = fresh();
    const TableState before = TableStateOf(t);
    int calls = 0;
    {
        FaultInjector counter;
        ASSERT_TRUE(change(t));
        calls = counter.Count(FileCall::any);
    }
    const TableState after = TableStateOf(t);
    Close(t);
    ASSERT_GT(calls, 8);
    for (int n = 1; n <= calls; ++n) {
        t = fresh();
        bool ok = false;
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            ok = change(t);
        }
        EXPECT_EQ(TableStateOf(t), ok ? after : before) << "call " << n << " fails";
        Close(t);
        t = Open("U", true);
        EXPECT_EQ(TableStateOf(t), ok ? after : before) << "call " << n << " fails, reopened";
        Close(t);
    }
}

}  // namespace
