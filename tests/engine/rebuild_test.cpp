#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/engine_start.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_rebuild.h"
#include "platform/heap/heap_budget.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

namespace fs = std::filesystem;

// Test records: status, then two 10-character key fields, then filler.
constexpr std::int32_t recordLength = 30;
using Record = std::vector<std::uint8_t>;

Record Make(const std::string& k1, const std::string& k2, std::uint8_t fill = 0) {
    Record r(recordLength, fill);
    r[0] = r[1] = r[2] = r[3] = 0;
    for (size_t i = 0; i < 10; ++i) {
        r[4 + i] = i < k1.size() ? std::uint8_t(k1[i]) : ' ';
        r[14 + i] = i < k2.size() ? std::uint8_t(k2[i]) : ' ';
    }
    r[24] = '\r';  // control bytes travel unchanged into the message file
    r[25] = '\n';
    return r;
}

std::string KeyOf(const std::uint8_t* record, KeyNumber k) {
    return std::string(reinterpret_cast<const char*>(record) + (k == 1 ? 4 : 14), 10);
}

const KeyBuilder builder = KeyOf;

class Rebuild : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(getcwd(home_, sizeof home_), home_);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(home_), 0); }

    // A table "T" with the given keys holding the records; `deleted` are
    // freed afterwards (RecordDelete), leaving their slots on the free chain.
    void Fill(const std::vector<KeyDescription>& keys, const std::vector<Record>& records,
              const std::vector<RecordNumber>& deleted = {}, const std::string& name = "T") {
        TableCreate(name, recordLength, std::uint16_t(keys.size()), keys);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        DbTable* t = nullptr;
        TableOpen(t, name, true);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        for (const Record& r : records) {
            RecordNumber n = 0;
            RecordAdd(t, n, r);
            ASSERT_TRUE(DbStatus.ok);
        }
        for (RecordNumber n : deleted) {
            RecordDelete(t, n);
            ASSERT_TRUE(DbStatus.ok);
        }
        TableClose(t);
        ASSERT_TRUE(DbStatus.ok);
    }

    void Run(const std::string& name = "T", std::int32_t length = recordLength) {
        TableRebuild(name, length, std::uint16_t(keys_.size()), keys_, builder);
    }

    // Opens the rebuilt table and returns its records in slot order,
    // checking that every index is sound and names exactly those records.
    std::vector<Record> Contents(const std::string& name = "T") {
        std::vector<Record> out;
        DbTable* t = nullptr;
        TableOpen(t, name, true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        if (!DbStatus.ok) return out;
        std::int32_t n = t->descriptors[0].highestSlot;
        for (RecordNumber r = 1; r <= n; ++r) {
            Record rec(recordLength);
            RecordGet(t, r, rec);
            EXPECT_TRUE(DbStatus.ok);
            if (LeI32(rec, 0) == 0) out.push_back(rec);
        }
        for (KeyNumber k = 1; k <= int(keys_.size()); ++k) {
            IndexCheckReport report;
            EXPECT_TRUE(IndexCheck(t, k, report));
            EXPECT_TRUE(report.Clean()) << report.Summary();
            EXPECT_EQ(report.entries, std::int32_t(out.size()));
            for (RecordNumber r = 1; r <= n; ++r) {
                Record rec(recordLength);
                RecordGet(t, r, rec);
                if (LeI32(rec, 0) != 0) continue;
                RecordNumber found = 0;
                KeyString value(KeyOf(rec.data(), k));
                KeyFindNear(t, k, found, value, 1);
                EXPECT_TRUE(DbStatus.ok);
                bool matched = false;
                // With duplicates allowed several records share the value.
                for (int guard = 0;
                     DbStatus.ok && guard < 100 && value.Text() == KeyOf(rec.data(), k); ++guard) {
                    if (found == r) matched = true;
                    KeyNext(t, k, found, value);
                }
                EXPECT_TRUE(matched) << "record " << r << " key " << k;
            }
        }
        TableClose(t);
        return out;
    }

    TempDir dir_;
    StartedEngine engine_;
    char home_[4096];
    std::vector<KeyDescription> keys_ = {{10, 0}, {10, 1}};
};

TEST_F(Rebuild, CompactsAndRenumbers) {
    std::vector<Record> records = {Make("a", "x"), Make("b", "y"), Make("c", "x"), Make("d", "z"),
                                   Make("e", "x")};
    Fill(keys_, records, {2, 4});
    std::vector<std::uint8_t> old = FileBytes("T.DAT");
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("T.SAV"));
    EXPECT_FALSE(FileThere("T.MSG"));
    EXPECT_FALSE(FileThere("T.DIA"));
    std::vector<std::uint8_t> data = FileBytes("T.DAT");
    ASSERT_EQ(data.size(), 4u * recordLength);
    EXPECT_EQ(LeI32(data, 0), -1);  // free-chain head
    EXPECT_EQ(LeI32(data, 4), 0);   // free count
    EXPECT_EQ(LeI32(data, 8), 3);   // highest record
    EXPECT_EQ(LeI32(data, 12), recordLength);
    EXPECT_EQ(LeI32(data, 16), 2);  // keys
    EXPECT_EQ(data[20], 0);         // not in use
    // Records 1, 3 and 5 of the old file, unchanged, now numbered 1 to 3.
    for (int i = 0; i < 3; ++i) {
        int oldSlot = 1 + 2 * i;
        EXPECT_TRUE(std::equal(data.begin() + (i + 1) * recordLength,
                               data.begin() + (i + 2) * recordLength,
                               old.begin() + oldSlot * recordLength))
            << i;
    }
    EXPECT_EQ(Contents(), (std::vector<Record>{records[0], records[2], records[4]}));
}

TEST_F(Rebuild, RecordsAllInUseKeepTheirNumbers) {
    std::vector<Record> records = {Make("q", "1"), Make("p", "2"), Make("r", "1")};
    Fill(keys_, records);
    std::vector<std::uint8_t> old = FileBytes("T.DAT");
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(FileBytes("T.DAT"), old);
    EXPECT_EQ(Contents(), records);
}

TEST_F(Rebuild, DuplicatesAreRemovedAndListed) {
    keys_ = {{10, 0}, {10, 0}};  // neither key allows duplicates
    Record a = Make("a", "x"), dupKey1 = Make("a", "y", 7), dupKey2 = Make("b", "x", 9),
           c = Make("c", "z");
    Fill(keys_, {a, dupKey1, dupKey2, c});
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    std::string expected = "Key a         \r\nwith Number 1 duplicate!\r\nDump follows\r\n" +
                           std::string(dupKey1.begin(), dupKey1.end()) + "\r\n" +
                           "Key x         \r\nwith Number 2 duplicate!\r\nDump follows\r\n" +
                           std::string(dupKey2.begin(), dupKey2.end()) + "\r\n";
    std::vector<std::uint8_t> message = FileBytes("T.MSG");
    EXPECT_EQ(std::string(message.begin(), message.end()), expected);
    EXPECT_EQ(Contents(), (std::vector<Record>{a, c}));

    // The duplicate of key 2 lost its key 1 entry before it was deleted.
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    ASSERT_TRUE(DbStatus.ok);
    RecordNumber r = 0;
    KeyFind(t, 1, r, KeyString(KeyOf(dupKey2.data(), 1)));
    EXPECT_EQ(DbStatus.code, DbCode::keyNotFound);
    TableClose(t);
}

TEST_F(Rebuild, HeaderOnlyGivesAnEmptyTable) {
    Fill(keys_, {});
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("T.SAV"));
    EXPECT_EQ(FileBytes("T.DAT").size(), size_t(recordLength));
    EXPECT_TRUE(Contents().empty());
}

TEST_F(Rebuild, AFinalPartialSlotEndsTheCopy) {
    std::vector<Record> records = {Make("a", "1"), Make("b", "2")};
    Fill(keys_, records);
    std::vector<std::uint8_t> data = FileBytes("T.DAT");
    Record partial = Make("c", "3");
    data.insert(data.end(), partial.begin(), partial.begin() + recordLength - 1);
    FileBytesWrite("T.DAT", data);
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("T.SAV"));
    EXPECT_EQ(FileBytes("T.DAT").size(), 3u * recordLength);
    EXPECT_EQ(Contents(), records);
}

TEST_F(Rebuild, DataFileShorterThanOneSlotKeepsTheSaveFile) {
    Fill(keys_, {});
    std::vector<std::uint8_t> shortFile = FileBytes("T.DAT");
    shortFile.resize(recordLength - 1);
    FileBytesWrite("T.DAT", shortFile);
    Run();
    EXPECT_FALSE(DbStatus.ok);
    EXPECT_EQ(DbStatus.code, DbCode::readShort);
    EXPECT_EQ(FileBytes("T.SAV"), shortFile);
    // The half-built table is never taken for a complete one.
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);
}

TEST_F(Rebuild, ContinuesFromALeftSaveFile) {
    std::vector<Record> records = {Make("m", "1"), Make("n", "2")};
    Fill(keys_, records);
    struct Case {
        const char* what;
        bool partialDataFile;
    } cases[] = {{"only the save file", false}, {"save file and a half-built data file", true}};
    std::vector<std::uint8_t> original = FileBytes("T.DAT");
    for (const auto& c : cases) {
        FileBytesWrite("T.SAV", original);
        fs::remove("T.DAT");
        fs::remove("T.IX");
        if (c.partialDataFile) {
            Fill(keys_, {Make("zz", "zz")});
            std::vector<std::uint8_t> partial = FileBytes("T.DAT");
            partial[20] = 1;
            FileBytesWrite("T.DAT", partial);
        }
        Run();
        ASSERT_TRUE(DbStatus.ok) << c.what << " " << DbStatus.code;
        EXPECT_FALSE(FileThere("T.SAV")) << c.what;
        EXPECT_EQ(Contents(), records) << c.what;
    }
}

TEST_F(Rebuild, SplitNameReadsAndWritesTheRightFiles) {
    keys_ = {{10, 0}};
    Record a = Make("k", "1"), dup = Make("k", "2");
    Fill(keys_, {a, dup}, {}, "A;B");
    ASSERT_TRUE(FileThere("A.DAT"));
    ASSERT_TRUE(FileThere("B.IX"));
    Run("A;B");
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("A.SAV"));
    EXPECT_TRUE(FileThere("A.MSG"));
    EXPECT_FALSE(FileThere("B.MSG"));
    EXPECT_FALSE(FileThere("A.IX"));
    EXPECT_FALSE(FileThere("B.DAT"));
    EXPECT_EQ(Contents("A;B"), std::vector<Record>{a});
}

TEST_F(Rebuild, RefusalsThatTouchNothing) {
    struct Case {
        const char* what;
        bool table;     // a table T exists
        bool onlySave;  // ... but only as its save file
        std::int32_t length;
        std::uint16_t code;
    } cases[] = {
        {"neither data nor save file", false, false, recordLength, DbCode::rebuildRenameFailed},
        {"record length 65536", true, false, 65536, DbCode::rebuildRecordTooLong},
        {"record length differs", true, false, recordLength + 1, 10413},
        {"record length differs from the save file's", true, true, recordLength - 1, 10413},
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
        if (c.table) Fill(keys_, {Make("a", "b")});
        if (c.onlySave) fs::rename("T.DAT", "T.SAV");
        FileImages before = DirectoryImages(dir_.path());
        Run("T", c.length);
        EXPECT_FALSE(DbStatus.ok) << c.what;
        EXPECT_EQ(DbStatus.code, c.code) << c.what;
        EXPECT_EQ(DirectoryImages(dir_.path()), before) << c.what;
    }
}

TEST_F(Rebuild, MessageFileFailureGivesTheErrnoCode) {
    keys_ = {{10, 0}};
    Record a = Make("k", "1"), dup = Make("k", "2");
    Fill(keys_, {a, dup});
    fs::create_directory("T.MSG");  // cannot be created as a file: EISDIR
    Run();
    EXPECT_FALSE(DbStatus.ok);
    EXPECT_EQ(DbStatus.code, 9500 + EISDIR);
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);
    fs::remove("T.MSG");
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(Contents(), std::vector<Record>{a});
}

TEST_F(Rebuild, RecordBuffersThatDoNotFitKeepTheSaveFile) {
    // Records larger than the heap's largest block, which still holds a table.
    constexpr std::int32_t length = 8000;
    TableCreate("Big", length, 0, std::vector<KeyDescription>{});
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    DbTable* t = nullptr;
    TableOpen(t, "Big", true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    for (std::uint8_t fill : {1, 2, 3}) {
        Record r(length, fill);
        r[0] = r[1] = r[2] = r[3] = 0;
        RecordNumber n = 0;
        RecordAdd(t, n, r);
        ASSERT_TRUE(DbStatus.ok);
    }
    TableClose(t);
    std::vector<std::uint8_t> original = FileBytes("Big.DAT");

    heap::BudgetSet(1 << 20, 4000);
    TableRebuild("Big", length, 0, std::vector<KeyDescription>{}, builder);
    EXPECT_EQ(DbStatus.code, DbCode::rebuildNoHeap);
    heap::BudgetReset();
    EXPECT_EQ(FileBytes("Big.SAV"), original);
    TableOpen(t, "Big", true);
    EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);

    TableRebuild("Big", length, 0, std::vector<KeyDescription>{}, builder);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("Big.SAV"));
    EXPECT_EQ(FileBytes("Big.DAT"), original);
}

// Every file call of a rebuild made to fail in turn, and a power loss after
// every step: a later rebuild always ends with every record in use.
TEST_F(Rebuild, InterruptedRebuildLosesNothing) {
    std::vector<Record> records = {Make("a", "x"), Make("b", "y"), Make("c", "x"), Make("d", "y")};
    Fill(keys_, records, {2});
    const std::vector<Record> kept = {records[0], records[2], records[3]};
    FileImages start = DirectoryImages(dir_.path());

    int calls = 0;
    {
        FaultInjector counting;
        Run();
        ASSERT_TRUE(DbStatus.ok);
        calls = counting.Count(FileCall::any);
    }
    ASSERT_GT(calls, 10);
    for (int n = 1; n <= calls; ++n) {
        DirectoryWrite(dir_.path(), start);
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            Run();
        }
        Run();
        ASSERT_TRUE(DbStatus.ok) << "call " << n << ": " << DbStatus.code;
        EXPECT_FALSE(FileThere("T.SAV")) << n;
        ASSERT_EQ(Contents(), kept) << "call " << n;
    }

    DirectoryWrite(dir_.path(), start);
    CrashSimulator sim(dir_.path());
    Run();
    ASSERT_TRUE(DbStatus.ok);
    TempDir other;
    for (int step = 0; step <= sim.Steps(); ++step) {
        for (CrashMode mode : {CrashMode::keepAll, CrashMode::dropAll, CrashMode::random}) {
            sim.MaterializeInto(other.path(), step, mode, std::uint32_t(step));
            ASSERT_EQ(chdir(other.path().c_str()), 0);
            Run();
            EXPECT_TRUE(DbStatus.ok) << sim.Describe(step) << " code " << DbStatus.code;
            if (DbStatus.ok) {
                EXPECT_EQ(Contents(), kept) << sim.Describe(step);
            }
            ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        }
    }
}

}  // namespace
