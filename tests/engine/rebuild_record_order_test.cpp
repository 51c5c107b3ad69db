// The rebuild against the record-order rebuild made of the public
// operations (every record added, then key by key, record by record, KeyAdd,
// and a refused record's earlier entries and the record itself removed): on
// tables with duplicates spread over the data file both give the same data
// file, the same entries in every index and the same removed records in the
// same order. The trees the rebuild builds then take further changes.
#include <filesystem>
#include <random>

#include "tests/engine/rebuild_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace rebuildtest;

// What the record-order rebuild removed.
std::vector<Removed> RecordOrderRebuild(const std::string& name,
                                        const std::vector<KeyDescription>& keys) {
    std::vector<Removed> removed;
    // The old slots are read into memory before the file is removed, as the new table takes the
    // same name.
    const std::vector<std::uint8_t> source = FileBytes(name + ".DAT");
    fs::remove(name + ".DAT");
    TableCreate(name, recordLength, std::uint16_t(keys.size()), keys);
    DbTable* t = nullptr;
    TableOpen(t, name, false);
    EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
    // Slot 0 is the table header, so records start one record length in. A partial slot at the end
    // is not read.
    for (std::size_t at = recordLength; at + recordLength <= source.size(); at += recordLength) {
        // A nonzero first word marks a freed slot. Skipping it here closes the gaps, so the
        // records are numbered anew from 1.
        if (LeI32(source, at) != 0) continue;
        RecordNumber n = 0;
        RecordAdd(t, n,
                  Record(source.begin() + std::ptrdiff_t(at),
                         source.begin() + std::ptrdiff_t(at + recordLength)));
        EXPECT_TRUE(DbStatus.ok);
    }
    // The count is taken before anything is removed, so the loops below still reach the last
    // record after removals.
    const std::int32_t n = RecordCount(t);
    // With records a/x, a/y, b/x, c/z and both keys unique, key 1 refuses record 2; key 2 then
    // refuses record 3, whose key 1 entry b is taken out again. The list holds all of key 1's
    // refusals before those of key 2.
    for (KeyNumber k = 1; k <= int(keys.size()); ++k) {
        for (RecordNumber r = 1; r <= n; ++r) {
            Record rec(recordLength);
            RecordGet(t, r, rec);
            // A record refused under an earlier key is already freed and must get no entry under
            // this one.
            if (LeI32(rec, 0) != 0) continue;
            KeyAdd(t, k, r, KeyString(KeyOf(rec.data(), k)));
            if (DbStatus.ok) continue;
            EXPECT_EQ(DbStatus.code, DbCode::duplicateKey);
            removed.push_back({KeyOf(rec.data(), k), k, rec});
            // Only keys below k have an entry for this record yet. Their texts come from rec, read
            // before the slot is freed.
            for (KeyNumber j = 1; j < k; ++j) KeyDelete(t, j, r, KeyString(KeyOf(rec.data(), j)));
            RecordDelete(t, r);
            EXPECT_TRUE(DbStatus.ok);
        }
    }
    TableClose(t);
    return removed;
}

// Nothing is filled up here: "k" and 7 give "k7".
std::string Padded(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

class RebuildRecordOrder : public RebuildFixture {
  protected:
    // A table of `count` records, some slots freed, key 1 repeating about
    // one value in five, key 2 drawn from `key2Values` values.
    void Generate(int count, int key2Values, std::uint32_t seed) {
        std::mt19937 random(seed);
        std::vector<Record> records;
        // Duplicates of key 1 are certain: 300 records share at most 240 values, so at least 60
        // repeat one, and at most 15 records are deleted below.
        for (int i = 0; i < count; ++i)
            records.push_back(Make(Padded("k", int(random() % std::uint32_t(count * 4 / 5))),
                                   Padded("v", int(random() % std::uint32_t(key2Values))),
                                   std::uint8_t(i)));
        std::vector<RecordNumber> deleted;
        for (int i = 0; i < count / 20; ++i)
            deleted.push_back(1 + int(random() % std::uint32_t(count)));
        // The same number can be drawn twice; each slot may be listed for deletion only once.
        std::sort(deleted.begin(), deleted.end());
        deleted.erase(std::unique(deleted.begin(), deleted.end()), deleted.end());
        Fill(records, deleted);
        // Without the old index both rebuilds have only the data file to work from.
        fs::remove("T.IX");
    }

    void Compare(const char* what) {
        // The image is taken before either rebuild runs, because each replaces the table it works
        // on. File names are relative, so the current directory decides which copy is used.
        const FileImages start = DirectoryImages(dir_.path());
        TempDir slow;
        DirectoryWrite(slow.path(), start);
        ASSERT_EQ(chdir(slow.path().c_str()), 0);
        const std::vector<Removed> expected = RecordOrderRebuild("T", keys_);
        const std::vector<std::uint8_t> expectedData = FileBytes("T.DAT");
        std::vector<std::vector<Entry>> expectedEntries;
        DbTable* t = nullptr;
        TableOpen(t, "T", true);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        for (KeyNumber k = 1; k <= int(keys_.size()); ++k) expectedEntries.push_back(Entries(t, k));
        TableClose(t);
        // Back to the fixture's directory, where the untouched table still waits for the rebuild
        // under test.
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);

        Run();
        ASSERT_TRUE(DbStatus.ok) << what << ": " << DbStatus.code;
        EXPECT_EQ(FileBytes("T.DAT"), expectedData) << what;
        TableOpen(t, "T", true);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        for (KeyNumber k = 1; k <= int(keys_.size()); ++k) {
            EXPECT_EQ(Entries(t, k), expectedEntries[std::size_t(k - 1)]) << what << " key " << k;
            IndexCheckReport report;
            EXPECT_TRUE(IndexCheck(t, k, report));
            EXPECT_TRUE(report.Clean()) << what << " key " << k << ": " << report.Summary();
        }
        TableClose(t);
        Message m = MessageParse(FileBytes("T.MSG"), recordLength);
        ASSERT_TRUE(m.ok) << what;
        // An empty list would mean that the case never exercised the removal of duplicates.
        EXPECT_FALSE(expected.empty()) << what;
        EXPECT_EQ(m.removed, expected) << what;
        Contents();
    }
};

TEST_F(RebuildRecordOrder, SameEntriesKeptRecordsAndDuplicates) {
    // In the second case key 2 is unique as well, so a record that key 1 accepted can still be
    // refused. In the one-key case the second field is the same in every record, which no key
    // sees.
    struct Case {
        const char* what;
        std::vector<KeyDescription> keys;
        int count;
        int key2Values;
    } cases[] = {
        {"key 2 with duplicates, one leaf level below the root", {{10, 0}, {10, 1}}, 300, 7},
        {"both keys without duplicates", {{10, 0}, {10, 0}}, 400, 350},
        {"one key", {{10, 0}}, 120, 1},
        {"three levels of pages", {{10, 0}, {10, 1}}, 5500, 40},
    };
    std::uint32_t seed = 11;
    for (const auto& c : cases) {
        // The message file is appended to, so one left by the previous case would add its removals
        // to this one's.
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
        keys_ = c.keys;
        Generate(c.count, c.key2Values, seed++);
        Compare(c.what);
    }
}

// The trees built bottom up are ordinary trees to the key operations:
// insertions into their full pages split them, deletions merge them.
TEST_F(RebuildRecordOrder, BuiltTreesTakeInsertionsAndDeletions) {
    Generate(3000, 50, 5);
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    DbTable* t = nullptr;
    TableOpen(t, "T", false);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    std::mt19937 random(9);
    for (int i = 0; i < 300; ++i) {
        // The prefix "n" keeps these texts apart from the generated "k" ones, so unique key 1
        // accepts them all.
        Record r = Make(Padded("n", i), Padded("v", int(random() % 50)), 1);
        RecordNumber n = 0;
        RecordAdd(t, n, r);
        ASSERT_TRUE(DbStatus.ok);
        KeyAdd(t, 1, n, KeyString(KeyOf(r.data(), 1)));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        KeyAdd(t, 2, n, KeyString(KeyOf(r.data(), 2)));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    // This list is not refreshed during the deletions, so the loop can draw an entry that is
    // already gone.
    std::vector<Entry> firsts = Entries(t, 1);
    for (int i = 0; i < 600; ++i) {
        const Entry& e = firsts[random() % firsts.size()];
        Record r(recordLength);
        RecordGet(t, e.record, r);
        // The freed slot gives such a repeat away; fewer than 600 records may therefore be
        // deleted.
        if (LeI32(r, 0) != 0) continue;
        KeyDelete(t, 1, e.record, KeyString(e.key));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        KeyDelete(t, 2, e.record, KeyString(KeyOf(r.data(), 2)));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        RecordDelete(t, e.record);
        ASSERT_TRUE(DbStatus.ok);
    }
    TableClose(t);
    Contents();
}

}  // namespace
