// The journal: entry images, replay of header and page entries, damaged
// journals, the relinking of every slot an operation took from a free chain,
// and the journal made clean before an operation appends to it.
#include <cerrno>
#include <random>

#include <gtest/gtest.h>

#include "engine/index/index_page.h"
#include "engine/index/page_cache.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/slot_allocator.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};
constexpr std::size_t W = 14092;
constexpr std::size_t kKey2Column = 6764;

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}
void Append16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}
void Append32(std::vector<std::uint8_t>& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}

std::vector<std::uint8_t> HeaderEntry(std::uint16_t file, const std::vector<std::uint8_t>& image,
                                      std::int32_t successor) {
    std::vector<std::uint8_t> e;
    Append16(e, 1000);
    Append16(e, file);
    std::vector<std::uint8_t> padded = image;
    padded.resize(26, 0);
    e.insert(e.end(), padded.begin(), padded.end());
    Append32(e, successor);
    return e;
}

std::vector<std::uint8_t> DataImage(std::int32_t head, std::int32_t count, std::int32_t highest) {
    std::vector<std::uint8_t> b(21, 0);
    Put32(b, 0, head);
    Put32(b, 4, count);
    Put32(b, 8, highest);
    Put32(b, 12, 157);
    Put32(b, 16, 3);
    return b;
}

// A key header image of an empty key of length 50 holding `entries` entries.
std::vector<std::uint8_t> KeyImage(std::int32_t entries) {
    std::vector<std::uint8_t> b(26, 0);
    Put32(b, 0, -1);
    Put32(b, 12, 3664);
    b[20] = 1;
    Put32(b, 22, entries);
    return b;
}

class JournalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TableCreate(dir / "Song", 157, 3, kSongKeys);
        ASSERT_TRUE(DbStatus.ok);
    }
    void Open() {
        TableOpen(table, dir / "Song", true);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    void AddRecords(int count) {
        Open();
        std::vector<std::uint8_t> r(157, 0);
        for (int i = 0; i < count; ++i) {
            r[10] = std::uint8_t(i + 1);
            RecordNumber n = 0;
            RecordAdd(table, n, r);
        }
        ASSERT_TRUE(DbStatus.ok);
    }
    void Close() {
        if (table) TableClose(table);
        ASSERT_TRUE(DbStatus.ok);
    }
    void WriteJournal(const std::vector<std::vector<std::uint8_t>>& entries) {
        std::vector<std::uint8_t> j = {0};
        for (const auto& e : entries) j.insert(j.end(), e.begin(), e.end());
        FileBytesWrite(dir / "SONG.DIA", j);
    }
    TempDir dir;
    StartedEngine engine;
    DbTable* table = nullptr;
};

TEST_F(JournalTest, AnAppendedRecordIsUndoneAtOpen) {
    AddRecords(5);
    Close();
    // RecordAdd of record 5 died before its commit point.
    WriteJournal({HeaderEntry(0, DataImage(-1, 0, 4), -2)});
    Open();
    EXPECT_EQ(table->descriptors[0].highestSlot, 4);
    EXPECT_EQ(RecordCount(table), 4);
    EXPECT_EQ(LeI32(FileBytes(dir / "SONG.DAT"), 8), 4);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
    Close();
}

TEST_F(JournalTest, AReusedSlotGetsItsLinkBack) {
    AddRecords(4);
    RecordDelete(table, 3);
    RecordDelete(table, 2);  // chain 2 -> 3
    std::vector<std::uint8_t> r(157, 0);
    RecordNumber n = 0;
    RecordAdd(table, n, r);  // takes 2, overwriting its link
    ASSERT_EQ(n, 2);
    Close();
    WriteJournal({HeaderEntry(0, DataImage(2, 2, 4), 3)});
    Open();
    EXPECT_EQ(table->descriptors[0].freeHead, 2);
    EXPECT_EQ(table->descriptors[0].freeCount, 2);
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    EXPECT_EQ(LeI32(data, 0), 2);
    EXPECT_EQ(LeI32(data, 4), 2);
    EXPECT_EQ(LeI32(data, 2 * 157), 3);
    EXPECT_EQ(LeI32(data, 3 * 157), -1);
    Close();
}

TEST_F(JournalTest, ALastEntryCutShortEndsTheReplay) {
    AddRecords(5);
    Close();
    std::vector<std::uint8_t> cut = HeaderEntry(0, DataImage(-1, 0, 1), -2);
    cut.resize(20);
    WriteJournal({HeaderEntry(0, DataImage(-1, 0, 3), -2), cut});
    Open();
    EXPECT_EQ(table->descriptors[0].highestSlot, 3);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
    Close();
}

TEST_F(JournalTest, DamagedJournalsTouchNothing) {
    AddRecords(3);
    Close();
    std::vector<std::uint8_t> page = {3, 0, 9, 0, 0, 0};  // 3 items of key 9
    page.resize(6 + 3 * 59 + 8, 0);
    std::vector<std::uint8_t> bigPage = {3, 0, 2, 0, 0, 0};  // key 2, page 40
    bigPage.resize(6 + 3 * 59 + 8, 0);
    Put32(bigPage, 6 + 3 * 59, 40);
    struct Case {
        std::vector<std::uint8_t> entry;
        std::uint16_t code;
    } cases[] = {
        {HeaderEntry(4, DataImage(-1, 0, 0), -2), DbCode::journalDamaged},  // no key 4
        {page, DbCode::journalDamaged},
        {{0, 0, 1, 2}, DbCode::journalDamaged},
        {{0xe9, 0x03}, DbCode::journalDamaged},
        {HeaderEntry(0, DataImage(-1, 0, 99), -2), DbCode::tableDamaged},  // beyond the file
        {HeaderEntry(0, DataImage(7, 1, 3), -2), DbCode::tableDamaged},
        {bigPage, DbCode::tableDamaged},
        // A replayed header must be one the next open accepts.
        {HeaderEntry(2, KeyImage(-1), -2), DbCode::tableDamaged},
    };
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    for (const Case& c : cases) {
        WriteJournal({HeaderEntry(0, DataImage(-1, 0, 3), -2), c.entry});
        std::vector<std::uint8_t> journal = FileBytes(dir / "SONG.DIA");
        TableOpen(table, dir / "Song", true);
        EXPECT_EQ(DbStatus.code, c.code);
        EXPECT_EQ(table, nullptr);
        EXPECT_EQ(FileBytes(dir / "SONG.DIA"), journal);
        EXPECT_EQ(FileBytes(dir / "SONG.IX"), index);
        EXPECT_EQ(FileBytes(dir / "SONG.DAT").size(), data.size());
    }
}

// A damaged entry behind sound ones: the sound entries are not replayed
// either, so the files stay exactly as they were (here the first entry would
// have given back record 3's slot and changed the data header).
TEST_F(JournalTest, ADamagedEntryStopsTheRollbackBeforeAnyWrite) {
    AddRecords(3);
    Close();
    std::vector<std::uint8_t> page = {3, 0, 9, 0, 0, 0};  // key 9
    page.resize(6 + 3 * 59 + 8, 0);
    struct Case {
        std::vector<std::uint8_t> entry;
        std::uint16_t code;
    } cases[] = {
        {page, DbCode::journalDamaged},
        {HeaderEntry(5, DataImage(-1, 0, 0), -2), DbCode::journalDamaged},
        {{0, 0}, DbCode::journalDamaged},
        {{0xe9, 0x03}, DbCode::journalDamaged},
        {HeaderEntry(0, DataImage(-1, 0, 99), -2), DbCode::tableDamaged},
    };
    const std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    const std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    for (const Case& c : cases) {
        WriteJournal({HeaderEntry(0, DataImage(-1, 0, 2), -2), c.entry});
        std::vector<std::uint8_t> journal = FileBytes(dir / "SONG.DIA");
        journal[0] = 0x5a;  // not even the filler byte is rewritten
        FileBytesWrite(dir / "SONG.DIA", journal);
        TableOpen(table, dir / "Song", true);
        EXPECT_EQ(DbStatus.code, c.code);
        EXPECT_EQ(FileBytes(dir / "SONG.DAT"), data);
        EXPECT_EQ(FileBytes(dir / "SONG.IX"), index);
        EXPECT_EQ(FileBytes(dir / "SONG.DIA"), journal);
    }
    // Without the damaged entry the same journal is replayed.
    WriteJournal({HeaderEntry(0, DataImage(-1, 0, 2), -2)});
    Open();
    EXPECT_EQ(RecordCount(table), 2);
    Close();
}

TEST_F(JournalTest, APageEntryIsWrittenBackInDiskForm) {
    Open();
    // Give key 2 one page so that page 1 exists.
    std::int32_t page = SlotAllocate(*table, 2);
    ASSERT_EQ(page, 1);
    KeyHeaderWrite(*table, 2);
    Close();
    std::vector<std::uint8_t> entry;
    Append16(entry, 3);       // 3 items
    Append16(entry, 2);       // key 2
    Append16(entry, 0x0001);  // high half of the leftmost child
    for (int i = 1; i <= 3; ++i) {
        Append32(entry, 100 + i);  // record
        Append32(entry, 0);        // child
        entry.push_back(2);
        entry.push_back('A');
        entry.push_back(std::uint8_t('a' + i));
        entry.resize(entry.size() + 48, 0);
    }
    Append32(entry, 1);           // page number
    Append32(entry, 0x00010007);  // leftmost child
    ASSERT_EQ(entry.size(), 191u);
    WriteJournal({entry});
    Open();
    Close();
    std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    ASSERT_EQ(index.size(), 2 * W);
    std::size_t at = W + kKey2Column;
    EXPECT_EQ(LeU16(index, at), 3);
    EXPECT_EQ(LeI32(index, at + 2), 0x00010007);
    EXPECT_TRUE(std::equal(entry.begin() + 6, entry.begin() + 6 + 3 * 59, index.begin() + at + 6));
    EXPECT_EQ(LeI32(index, at + 6 + 59), 102);
}

// The entries the writer appends, byte for byte: a page of key 2 (length 50)
// with 3 items is 6 + 3 * 59 + 8 = 191 bytes, its items in disk form; a key
// header entry carries the 26 header bytes as they stand in row 0. The page
// in the cache keeps its memory form and gets the journaled mark.
TEST_F(JournalTest, PageAndKeyHeaderEntriesByteForByte) {
    Open();
    ASSERT_EQ(SlotAllocate(*table, 2), 1);
    KeyHeaderWrite(*table, 2);
    std::vector<std::uint8_t> page;
    Append16(page, 3);
    Append32(page, 0x00010007);  // leftmost child
    for (int i = 1; i <= 3; ++i) {
        Append32(page, 200 + i);  // record
        Append32(page, 10 + i);   // child
        page.push_back(3);
        for (int c = 0; c < 50; ++c) page.push_back(std::uint8_t(c < 3 ? 'a' + i + c : 0));
    }
    ASSERT_EQ(page.size(), 6u + 3 * 59);
    FileWriteAt(table->indexFile, W + kKey2Column, page.size(), page.data());
    ASSERT_TRUE(DbStatus.ok);

    std::uint8_t* buffer = FetchPage(table, 1, 2);
    ASSERT_NE(buffer, nullptr);
    std::vector<std::uint8_t> memoryForm(buffer, buffer + index_page::kWorkOffset);
    ASSERT_TRUE(JournalPrepare(*table));
    EXPECT_FALSE(CacheNodeOf(buffer)->journaled);
    JournalPage(*table, buffer);
    EXPECT_TRUE(CacheNodeOf(buffer)->journaled);
    JournalHeader(*table, 2, HeaderImageTake(*table, 2), kNoSuccessor);
    ASSERT_TRUE(JournalCommit(*table, true));
    EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + index_page::kWorkOffset), memoryForm);

    std::vector<std::uint8_t> expected = {0};
    Append16(expected, 3);       // item count, the tag
    Append16(expected, 2);       // key number
    Append16(expected, 0x0001);  // high half of the leftmost child
    expected.insert(expected.end(), page.begin() + 6, page.end());
    Append32(expected, 1);           // page number
    Append32(expected, 0x00010007);  // the whole leftmost child
    ASSERT_EQ(expected.size(), 1u + 191);
    Append16(expected, 1000);
    Append16(expected, 2);
    std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    expected.insert(expected.end(), index.begin() + kKey2Column, index.begin() + kKey2Column + 26);
    Append32(expected, -2);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA"), expected);
    EXPECT_EQ(LeI32(expected, 1 + 191 + 4 + 8), 1);  // the image's highest page

    // Replaying them changes nothing and leaves a clean journal.
    JournalRollBack(*table);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(FileBytes(dir / "SONG.IX"), index);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
    Close();
}

// One operation takes three pages from key 1's free chain; the rollback must
// give every one of them its link back, not only the first.
TEST_F(JournalTest, EverySlotTakenFromAChainIsRelinked) {
    Open();
    DbTable& t = *table;
    for (int i = 0; i < 4; ++i) SlotAllocate(t, 1);
    for (std::int32_t s : {4, 2, 3}) SlotFree(t, s, 1);  // chain 3 -> 2 -> 4
    KeyHeaderWrite(t, 1);
    ASSERT_TRUE(DbStatus.ok);
    KeyDescriptor& d = t.descriptors[1];
    ASSERT_EQ(d.freeHead, 3);

    ASSERT_TRUE(JournalPrepare(t));
    HeaderImage before = HeaderImageTake(t, 1);
    std::vector<std::int32_t> taken;
    taken.push_back(SlotAllocate(t, 1));
    JournalHeader(t, 1, before, d.freeHead);
    taken.push_back(SlotAllocate(t, 1));
    taken.push_back(SlotAllocate(t, 1));
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(taken, (std::vector<std::int32_t>{3, 2, 4}));
    ASSERT_TRUE(JournalCommit(t, true));
    // The pages get new contents, overwriting their links; the header changes.
    std::uint8_t junk[4] = {0x11, 0x22, 0x33, 0x44};
    for (std::int32_t s : taken) FileWriteAt(t.indexFile, SlotOffset(t, 1, s), 4, junk);
    KeyHeaderWrite(t, 1);
    ASSERT_TRUE(DbStatus.ok);

    JournalRollBack(t);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(d.freeHead, 3);
    EXPECT_EQ(d.freeCount, 3);
    Close();
    std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    EXPECT_EQ(LeI32(index, 0), 3);
    EXPECT_EQ(LeI32(index, 4), 3);
    EXPECT_EQ(LeI32(index, 3 * W), 2);
    EXPECT_EQ(LeI32(index, 2 * W), 4);
    EXPECT_EQ(LeI32(index, 4 * W), -1);
}

TEST_F(JournalTest, AFailedTruncationIsSettledBeforeTheNextOperation) {
    AddRecords(2);
    std::vector<std::uint8_t> r(157, 0);
    RecordNumber n = 0;
    {
        FaultInjector faults;
        // The truncation is the 3rd write of RecordAdd (entry, record, header,
        // truncation): fail it.
        faults.FailCall(FileCall::write, 4, EIO);
        RecordAdd(table, n, r);
        EXPECT_EQ(DbStatus.code, DbCode::systemFailure);
        EXPECT_TRUE(faults.Fired());
    }
    EXPECT_GT(FileBytes(dir / "SONG.DIA").size(), 1u);
    RecordAdd(table, n, r);  // truncates first, then journals afresh
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(n, 4);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
    TableCloseInternal(table, false);
    StatusReset();
    Open();
    EXPECT_EQ(RecordCount(table), 4);
    Close();
}

TEST_F(JournalTest, AnOperationIsRefusedWhileTheJournalCannotBeSettled) {
    AddRecords(2);
    std::vector<std::uint8_t> r(157, 0);
    RecordNumber n = 0;
    std::vector<std::uint8_t> journal;
    {
        FaultInjector faults;
        faults.FailFrom(FileCall::write, 4, EIO);  // the truncation and all after it
        RecordAdd(table, n, r);
        EXPECT_EQ(DbStatus.code, DbCode::systemFailure);
        journal = FileBytes(dir / "SONG.DIA");
        RecordDelete(table, 1);
        EXPECT_EQ(DbStatus.code, DbCode::systemFailure);
    }
    // Nothing was appended to the unsettled journal, nothing was freed.
    EXPECT_EQ(FileBytes(dir / "SONG.DIA"), journal);
    EXPECT_EQ(table->descriptors[0].freeHead, -1);
    RecordDelete(table, 1);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(RecordCount(table), 2);
    Close();
}

TEST_F(JournalTest, AFailedRollbackLeavesTheJournalForTheNextOpen) {
    AddRecords(3);
    Close();
    WriteJournal({HeaderEntry(0, DataImage(-1, 0, 2), -2)});
    std::vector<std::uint8_t> journal = FileBytes(dir / "SONG.DIA");
    {
        FaultInjector faults;
        faults.FailCall(FileCall::write, 2, EIO);  // the header write of the replay
        TableOpen(table, dir / "Song", true);
        EXPECT_EQ(DbStatus.code, DbCode::journalDamaged);
    }
    EXPECT_EQ(FileBytes(dir / "SONG.DIA"), journal);
    Open();
    EXPECT_EQ(RecordCount(table), 2);
    Close();
}

// Journals of random entries (valid tags with random fields, random tags,
// cut anywhere): the open either succeeds with a clean journal or reports a
// damaged journal or table; it never reads or writes outside the table.
TEST_F(JournalTest, RandomJournalsAreReplayedOrRefusedSafely) {
    AddRecords(4);
    SlotAllocate(*table, 2);
    KeyHeaderWrite(*table, 2);
    Close();
    const std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    const std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    std::mt19937 random(20261220);
    auto pick = [&](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    int opened = 0, refused = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<std::uint8_t> journal = {0};
        for (int e = pick(0, 4); e > 0; --e) {
            std::vector<std::uint8_t> entry;
            switch (pick(0, 3)) {
                case 0:
                    entry =
                        HeaderEntry(std::uint16_t(pick(0, 4)),
                                    DataImage(pick(-2, 6), pick(-1, 5), pick(-1, 6)), pick(-3, 6));
                    break;
                case 1: {
                    int n = pick(1, 62);
                    Append16(entry, std::uint16_t(n));
                    Append16(entry, std::uint16_t(pick(0, 4)));
                    Append16(entry, 0);
                    entry.resize(6 + std::size_t(n) * 59, std::uint8_t(pick(0, 255)));
                    Append32(entry, pick(-1, 3));
                    Append32(entry, pick(0, 3));
                    break;
                }
                case 2:
                    Append16(entry, std::uint16_t(pick(0, 65535)));
                    break;
                default:
                    entry = HeaderEntry(0, DataImage(-1, 0, 4), -2);
                    break;
            }
            journal.insert(journal.end(), entry.begin(), entry.end());
        }
        if (journal.size() > 1 && pick(0, 1))
            journal.resize(std::size_t(pick(1, int(journal.size()))));
        FileBytesWrite(dir / "SONG.DAT", data);
        FileBytesWrite(dir / "SONG.IX", index);
        FileBytesWrite(dir / "SONG.DIA", journal);
        TableOpen(table, dir / "Song", true);
        if (DbStatus.ok) {
            ++opened;
            EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
            Close();
        } else {
            ++refused;
            EXPECT_TRUE(DbStatus.code == DbCode::journalDamaged ||
                        DbStatus.code == DbCode::tableDamaged)
                << DbStatus.code;
        }
        EXPECT_EQ(FileBytes(dir / "SONG.DAT").size(), data.size());
        EXPECT_EQ(FileBytes(dir / "SONG.IX").size(), index.size());
    }
    EXPECT_GT(opened, 10);
    EXPECT_GT(refused, 10);
}

}  // namespace
