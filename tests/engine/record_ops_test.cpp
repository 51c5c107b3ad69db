// Record operations and the slot allocator, on journaled tables and on
// tables without journal.
#include <gtest/gtest.h>

#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/slot_allocator.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"

namespace {

// Only three of the five entries are filled and the rest stay zero; the key count 3 goes to
// TableCreate separately.
const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};

// Bytes 0 to 3 stay zero because they are the record's status: zero for a record in use, the link
// of the free chain once it is deleted. The other bytes depend on the tag modulo 256, so byte 4 is
// 11 for tag 1 and 18 for tag 2, and a record that lands in the wrong slot shows up.
std::vector<std::uint8_t> Record(int tag) {
    std::vector<std::uint8_t> r(157, 0);
    for (std::size_t i = 4; i < r.size(); ++i) r[i] = std::uint8_t(tag * 7 + i);
    return r;
}

// The parameter says whether the table is opened with a journal. Both kinds must give the same
// record numbers and contents; the tests branch on GetParam() where status codes, the journal file
// or the time of the header write differ.
class RecordTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        TableCreate(dir / "Song", 157, 3, kSongKeys);
        ASSERT_TRUE(DbStatus.ok);
        Open();
    }
    void TearDown() override {
        if (table) TableClose(table);
    }
    void Open() {
        TableOpen(table, dir / "Song", GetParam());
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    RecordNumber Add(int tag) {
        RecordNumber n = 0;
        RecordAdd(table, n, Record(tag));
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        // A finished operation truncates the journal to its single leading byte, so a longer file
        // here would mean an entry was left to be rolled back.
        if (GetParam()) {
            EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
        }
        return n;
    }
    void Delete(RecordNumber n) {
        RecordDelete(table, n);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        if (GetParam()) {
            EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
        }
    }
    // Works for the header slot 0 and for deleted slots too, which the tests use to look at raw
    // links; it expects success, so the slot must exist in the file.
    std::vector<std::uint8_t> Get(RecordNumber n) {
        std::vector<std::uint8_t> r(157);
        RecordGet(table, n, r);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        return r;
    }
    // Members are destroyed in reverse order, so the engine goes before the directory that holds
    // its files.
    TempDir dir;
    StartedEngine engine;
    DbTable* table = nullptr;
};

TEST_P(RecordTest, FreedSlotsAreReusedLastInFirstOut) {
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(Add(i), i);
    // After these two deletions the chain is 5 -> 3. The next two adds take 5 and then 3, and with
    // the chain empty the third add extends the file to slot 7.
    Delete(3);
    Delete(5);
    EXPECT_EQ(Add(50), 5);
    EXPECT_EQ(Add(30), 3);
    EXPECT_EQ(Add(70), 7);
    EXPECT_EQ(Get(5), Record(50));
    EXPECT_EQ(Get(3), Record(30));
    EXPECT_EQ(Get(2), Record(2));
}

TEST_P(RecordTest, ADeletedRecordHoldsTheOldHeadAsItsStatus) {
    for (int i = 1; i <= 5; ++i) Add(i);
    // The chain is empty before this deletion, so slot 5 gets the end mark -1; deleting 2
    // afterwards stores the then current head, 5.
    Delete(5);
    EXPECT_EQ(LeI32(Get(5), 0), -1);
    Delete(2);
    EXPECT_EQ(LeI32(Get(2), 0), 5);
    // The rest of a freed record stays as it was.
    std::vector<std::uint8_t> r = Get(2);
    EXPECT_TRUE(std::equal(r.begin() + 4, r.end(), Record(2).begin() + 4));
}

TEST_P(RecordTest, CountsAndTheHeaderOnDisk) {
    for (int i = 1; i <= 10; ++i) Add(i);
    for (RecordNumber n : {2, 9, 4}) Delete(n);
    EXPECT_EQ(RecordCount(table), 7);
    TableClose(table);
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    // Ten records plus slot 0, which holds the header. Deleting leaves the file at full size: 4 is
    // the last slot freed and so the head, 3 slots are free, 10 is the highest slot, and 10 - 3
    // gives the record count 7.
    ASSERT_EQ(data.size(), 11u * 157);
    EXPECT_EQ(LeI32(data, 0), 4);
    EXPECT_EQ(LeI32(data, 4), 3);
    EXPECT_EQ(LeI32(data, 8), 10);
    EXPECT_EQ(LeI32(data, 12), 157);
    EXPECT_EQ(data[20], 0);
    Open();
    EXPECT_EQ(RecordCount(table), 7);
}

TEST_P(RecordTest, RecordZeroAndBadArguments) {
    Add(1);
    std::vector<std::uint8_t> header = Get(0);
    EXPECT_EQ(LeI32(header, 8), GetParam() ? 1 : 0);  // unjournaled: header not yet written
    // The header takes 21 bytes; the rest of slot 0 is zero filler up to the record length.
    EXPECT_EQ(std::count(header.begin() + 21, header.end(), 0), 157 - 21);

    RecordPut(table, 0, Record(1));
    EXPECT_EQ(DbStatus.code, DbCode::putRecordZero);
    RecordDelete(table, 0);
    EXPECT_EQ(DbStatus.code, DbCode::deleteRecordZero);
    std::vector<std::uint8_t> small(100);
    RecordGet(table, 1, small);
    EXPECT_EQ(DbStatus.code, DbCode::tableDamaged);
    RecordNumber n = 0;
    RecordAdd(table, n, small);
    EXPECT_EQ(DbStatus.code, DbCode::tableDamaged);
    // Slot 2 lies just past the highest slot, 1. A read reports a short read, while put and delete
    // answer with the same codes as for record zero.
    std::vector<std::uint8_t> r(157);
    RecordGet(table, 2, r);
    EXPECT_EQ(DbStatus.code, DbCode::readShort);
    RecordPut(table, 2, r);
    EXPECT_EQ(DbStatus.code, DbCode::putRecordZero);
    RecordDelete(table, 2);
    EXPECT_EQ(DbStatus.code, DbCode::deleteRecordZero);
    // None of the refused calls above may have changed the count.
    EXPECT_EQ(RecordCount(table), 1);
}

TEST_P(RecordTest, PutRewritesTheRecordInPlace) {
    Add(1);
    Add(2);
    RecordPut(table, 1, Record(9));
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(Get(1), Record(9));
    EXPECT_EQ(Get(2), Record(2));
}

TEST_P(RecordTest, ADamagedFreeChainIsRefusedAndTheHeaderStays) {
    for (int i = 1; i <= 4; ++i) Add(i);
    Delete(2);
    // A journaled add reports the rollback instead of the cause, so the specific code is visible
    // only without a journal.
    const std::uint16_t expected = GetParam() ? DbCode::addRolledBack : DbCode::freeChainDamaged;
    struct Case {
        std::int32_t head;
        std::int32_t link;  // written into slot 2's first bytes; 0 = leave
    } cases[] = {{0, 0}, {5, 0}, {-7, 0}, {2, 9}, {2, 2}, {2, -3}};
    // The cases cover a head that is the header slot, above the highest slot 4, or negative but
    // not -1, and then a valid head 2 whose link points past the end, to itself, or to a negative
    // slot other than -1.
    for (const Case& c : cases) {
        table->descriptors[0].freeHead = c.head;
        if (c.link != 0) {
            std::vector<std::uint8_t> r = Get(2);
            // Stores the link in little-endian order: 9 becomes 09 00 00 00 and -3 becomes fd ff
            // ff ff.
            for (int i = 0; i < 4; ++i) r[i] = std::uint8_t(c.link >> (8 * i));
            RecordPut(table, 2, r);
        }
        // Taken after the link was planted, so the comparison below sees only what RecordAdd
        // itself does to the file.
        std::vector<std::uint8_t> before = FileBytes(dir / "SONG.DAT");
        RecordNumber n = 0;
        RecordAdd(table, n, Record(8));
        EXPECT_EQ(DbStatus.code, expected) << c.head << " " << c.link;
        // A failed allocation changes nothing, in memory or on disk.
        EXPECT_EQ(table->descriptors[0].highestSlot, 4);
        EXPECT_EQ(table->descriptors[0].freeHead, c.head);
        EXPECT_EQ(FileBytes(dir / "SONG.DAT"), before);
        // Restores a chain of slot 2 alone, with four 0xff bytes as its end mark -1, so that each
        // case starts from the same state.
        table->descriptors[0].freeHead = 2;
        std::vector<std::uint8_t> r = Get(2);
        for (int i = 0; i < 4; ++i) r[i] = 0xff;
        RecordPut(table, 2, r);
    }
}

TEST_P(RecordTest, SlotsBeyondTwoGigabytesAreRefused) {
    Add(1);
    // Nothing has been deleted, so the add must extend the file. With a limit of 2^31 - 1 the
    // highest slot becomes 13678239, and the next one would start at byte 2147483680, past the
    // limit.
    table->descriptors[0].highestSlot = std::int32_t(kMaxFileOffset / 157);
    RecordNumber n = 0;
    RecordAdd(table, n, Record(2));
    EXPECT_EQ(DbStatus.code, GetParam() ? DbCode::addRolledBack : DbCode::writeShort);
    EXPECT_EQ(table->descriptors[0].highestSlot, kMaxFileOffset / 157);
    EXPECT_LE(FileBytes(dir / "SONG.DAT").size(), 2u * 157);
    // Puts the true value back before TearDown closes the table.
    table->descriptors[0].highestSlot = 1;
}

// The allocator refuses a slot that would end beyond 2^31 - 1 bytes, for
// records and for index pages (whose new row would lie there), and changes
// nothing: no counter, no file.
TEST_P(RecordTest, TheAllocatorStopsAtTwoGigabytes) {
    struct Case {
        int file;
        std::int64_t slotBytes;  // what one more slot takes in the file
    } cases[] = {{0, 157}, {1, 14092}, {3, 14092}};
    for (const Case& c : cases) {
        KeyDescriptor& d = table->descriptors[c.file];
        const KeyDescriptor saved = d;
        const std::int32_t savedRows = table->rowCount;
        const std::int32_t last = std::int32_t(kMaxFileOffset / c.slotBytes);
        d.highestSlot = last;
        // Index pages are placed by row, so the row count moves to the limit together with the
        // descriptor; otherwise the new page would not need a row out there.
        if (c.file != 0) table->rowCount = last;
        const auto dataSize = FileBytes(dir / "SONG.DAT").size();
        const auto indexSize = FileBytes(dir / "SONG.IX").size();
        // Clears the code of the previous case, so that the check below sees this call's own
        // result.
        StatusReset();
        EXPECT_EQ(SlotAllocate(*table, c.file), 0);
        EXPECT_EQ(DbStatus.code, DbCode::writeShort) << c.file;
        EXPECT_EQ(d.highestSlot, last);
        EXPECT_EQ(table->rowCount, c.file != 0 ? last : savedRows);
        EXPECT_EQ(FileBytes(dir / "SONG.DAT").size(), dataSize);
        EXPECT_EQ(FileBytes(dir / "SONG.IX").size(), indexSize);
        // d refers to the descriptor inside the table, so this assignment undoes the change there;
        // the next case and the final close need the real counters.
        d = saved;
        table->rowCount = savedRows;
    }
    StatusReset();
}

INSTANTIATE_TEST_SUITE_P(Journal, RecordTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "journaled" : "plain"; });

// The journaled protocol: one 34-byte entry, three commits, a 21-byte header.
class JournaledRecordTest : public ::testing::Test {
  protected:
    TempDir dir;
    StartedEngine engine;
};

TEST_F(JournaledRecordTest, AddAndDeleteWriteTheEntryAndCommitThreeTimes) {
    TableCreate(dir / "Song", 157, 3, kSongKeys);
    DbTable* table = nullptr;
    // Created before the table is opened, so that the opens and all later writes go through it;
    // its snapshot already holds the files made by TableCreate.
    CrashSimulator sim(dir.path());
    TableOpen(table, dir / "Song", true);
    for (int i = 0; i < 3; ++i) {
        RecordNumber n = 0;
        RecordAdd(table, n, Record(i));
    }
    RecordDelete(table, 2);
    ASSERT_TRUE(DbStatus.ok);

    int start = sim.Steps();
    int commits = sim.Commits();
    RecordNumber n = 0;
    RecordAdd(table, n, Record(7));  // takes slot 2 from the chain
    ASSERT_EQ(n, 2);
    EXPECT_EQ(sim.Commits() - commits, 3);
    // Steps: journal entry, commit, record, header, commit, truncation, commit.
    ASSERT_EQ(sim.Steps() - start, 7) << sim.Describe(sim.Steps());
    // Two steps in, with unsynced writes dropped, only committed bytes remain. Finding the entry
    // here proves it was durable before the record write began.
    std::vector<std::uint8_t> journal = sim.Materialize(start + 2, CrashMode::dropAll)["SONG.DIA"];
    // One leading byte plus a 34-byte entry, 35 in all. The entry holds the header as it was
    // before the add, with slot 2 still free, which is what a rollback has to restore.
    std::vector<std::uint8_t> expected = {0,    0xe8, 0x03, 0,   0,             // tag, file 0
                                          2,    0,    0,    0,   1,   0, 0, 0,  // head 2, 1 free
                                          3,    0,    0,    0,   157, 0, 0, 0,  // highest, length
                                          3,    0,    0,    0,   0,             // keys, in use
                                          0,    0,    0,    0,   0,             // filler
                                          0xff, 0xff, 0xff, 0xff};              // successor -1
    EXPECT_EQ(journal, expected);
    std::vector<std::uint8_t> data = sim.Materialize(sim.Steps(), CrashMode::dropAll)["SONG.DAT"];
    EXPECT_EQ(LeI32(data, 0), -1);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);

    start = sim.Steps();
    commits = sim.Commits();
    RecordDelete(table, 3);
    EXPECT_EQ(sim.Commits() - commits, 3);
    journal = sim.Materialize(start + 2, CrashMode::dropAll)["SONG.DIA"];
    // The header's before-image first, then the entry that gives the record
    // its status back (head field = 3, successor = the record's first bytes).
    ASSERT_EQ(journal.size(), 1u + 2 * 34);
    // Entries start at bytes 1 and 35. Within an entry the head field is 4 bytes in and the
    // successor 30 bytes in, hence offsets 5 and 31 for the first and 39 and 65 for the second.
    EXPECT_EQ(LeU16(journal, 1), 1000);
    EXPECT_EQ(LeI32(journal, 5), -1);
    EXPECT_EQ(LeI32(journal, 31), -2);
    EXPECT_EQ(LeU16(journal, 35), 1000);
    EXPECT_EQ(LeI32(journal, 39), 3);
    EXPECT_EQ(LeI32(journal, 65), 0);
    TableClose(table);
}

TEST_F(JournaledRecordTest, PutCommitsOnlyOnJournaledTables) {
    TableCreate(dir / "Song", 157, 3, kSongKeys);
    for (bool journaled : {true, false}) {
        DbTable* table = nullptr;
        CrashSimulator sim(dir.path());
        TableOpen(table, dir / "Song", journaled);
        RecordNumber n = 0;
        RecordAdd(table, n, Record(1));
        // Counted after the add, so that the commits of the add itself stay out of the difference.
        int commits = sim.Commits();
        RecordPut(table, n, Record(2));
        EXPECT_EQ(sim.Commits() - commits, journaled ? 1 : 0);
        TableClose(table);
    }
}

}  // namespace
