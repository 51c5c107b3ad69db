// The rebuild's results on intact and damaged tables, its message file, its
// refusals, and the open's refusals that send a table to the rebuild.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <csignal>

#include "engine/program_end.h"
#include "platform/heap/heap_budget.h"
#include "tests/engine/rebuild_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace rebuildtest;

class Rebuild : public RebuildFixture {};

TEST_F(Rebuild, CompactsAndRenumbers) {
    std::vector<Record> records = {Make("a", "x"), Make("b", "y"), Make("c", "x"), Make("d", "z"),
                                   Make("e", "x")};
    Fill(records, {2, 4});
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
    for (int i = 21; i < recordLength; ++i) EXPECT_EQ(data[i], 0) << i;
    // Records 1, 3 and 5 of the old file, unchanged, now numbered 1 to 3.
    for (int i = 0; i < 3; ++i) {
        int oldSlot = 1 + 2 * i;
        EXPECT_TRUE(std::equal(data.begin() + (i + 1) * recordLength,
                               data.begin() + (i + 2) * recordLength,
                               old.begin() + oldSlot * recordLength))
            << i;
    }
    EXPECT_EQ(Contents(), (std::vector<Record>{records[0], records[2], records[4]}));
    // The index file: row 0 and one row of pages, the key headers in place.
    std::vector<std::uint8_t> index = FileBytes("T.IX");
    const int p = 62 * (10 + 9) + 6;
    ASSERT_EQ(index.size(), 2u * 2 * p);
    for (int column : {0, p}) {
        EXPECT_EQ(LeI32(index, column + 0), -1);  // free-chain head
        EXPECT_EQ(LeI32(index, column + 8), 1);   // highest page
        EXPECT_EQ(LeI32(index, column + 12), p);  // page length
        EXPECT_EQ(LeI32(index, column + 16), 1);  // root
        EXPECT_EQ(LeI32(index, column + 22), 3);  // entries
    }
    EXPECT_EQ(index[20], 0);
    EXPECT_EQ(index[p + 20], 1);  // key 2 allows duplicates
}

TEST_F(Rebuild, RecordsAllInUseKeepTheirNumbers) {
    std::vector<Record> records = {Make("q", "1"), Make("p", "2"), Make("r", "1")};
    Fill(records);
    std::vector<std::uint8_t> old = FileBytes("T.DAT");
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(FileBytes("T.DAT"), old);
    EXPECT_EQ(Contents(), records);
}

TEST_F(Rebuild, DuplicatesAreRemovedAndListedUnderAHeading) {
    keys_ = {{10, 0}, {10, 0}};  // neither key allows duplicates
    Record a = Make("a", "x"), dupKey1 = Make("a", "y", 7), dupKey2 = Make("b", "x", 9),
           c = Make("c", "z");
    Fill({a, dupKey1, dupKey2, c});
    const auto before = std::chrono::system_clock::now();
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    std::vector<std::uint8_t> bytes = FileBytes("T.MSG");
    const std::string text(bytes.begin(), bytes.end());
    const std::string entries = "Key a         \r\nwith Number 1 duplicate!\r\nDump follows\r\n" +
                                std::string(dupKey1.begin(), dupKey1.end()) + "\r\n" +
                                "Key x         \r\nwith Number 2 duplicate!\r\nDump follows\r\n" +
                                std::string(dupKey2.begin(), dupKey2.end()) + "\r\n";
    // "Rebuild of T on YYYY-MM-DD HH:MM:SS", the local time of the rebuild.
    const std::string heading = "Rebuild of T on ";
    ASSERT_EQ(text.size(), heading.size() + 19 + 2 + entries.size()) << text;
    EXPECT_EQ(text.substr(0, heading.size()), heading);
    EXPECT_EQ(text.substr(heading.size() + 19), "\r\n" + entries);
    std::time_t t = std::chrono::system_clock::to_time_t(before);
    std::tm local{};
    localtime_r(&t, &local);
    char day[11];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    EXPECT_EQ(text.substr(heading.size(), 10), day);
    EXPECT_EQ(Contents(), (std::vector<Record>{a, c}));

    // The duplicate of key 2 lost its key 1 entry before it was removed, and
    // both slots are on the free chain, the later removal at its head.
    std::vector<std::uint8_t> data = FileBytes("T.DAT");
    EXPECT_EQ(LeI32(data, 0), 3);
    EXPECT_EQ(LeI32(data, 4), 2);
    EXPECT_EQ(LeI32(data, 3 * recordLength), 2);
    EXPECT_EQ(LeI32(data, 2 * recordLength), -1);
}

// The message file is never replaced: each rebuild that removes records
// appends its own section, and one that removes none adds nothing.
TEST_F(Rebuild, EveryRebuildAppendsItsOwnSection) {
    keys_ = {{10, 0}};
    Record a = Make("k", "1"), dup = Make("k", "2", 5);
    Fill({a, dup});
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    std::vector<std::uint8_t> first = FileBytes("T.MSG");
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(FileBytes("T.MSG"), first);

    Record b = Make("m", "1"), dupB = Make("m", "3", 6);
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    ASSERT_TRUE(DbStatus.ok);
    for (const Record& r : {b, dupB}) {
        RecordNumber n = 0;
        RecordAdd(t, n, r);
        ASSERT_TRUE(DbStatus.ok);
    }
    TableClose(t);
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    std::vector<std::uint8_t> both = FileBytes("T.MSG");
    ASSERT_GT(both.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
    Message m = MessageParse(both, recordLength);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.headings.size(), 2u);
    EXPECT_EQ(m.removed, (std::vector<Removed>{{KeyOf(dup.data(), 1), 1, dup},
                                               {KeyOf(dupB.data(), 1), 1, dupB}}));
    EXPECT_EQ(Contents(), (std::vector<Record>{a, b}));
}

TEST_F(Rebuild, HeaderOnlyGivesAnEmptyTable) {
    Fill({});
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("T.SAV"));
    EXPECT_EQ(FileBytes("T.DAT").size(), size_t(recordLength));
    EXPECT_TRUE(Contents().empty());
}

TEST_F(Rebuild, AFinalPartialSlotEndsTheCopy) {
    std::vector<Record> records = {Make("a", "1"), Make("b", "2")};
    Fill(records);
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
    Fill({});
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
    Fill(records);
    const std::vector<std::uint8_t> original = FileBytes("T.DAT");
    Fill({Make("zz", "zz")});
    const std::vector<std::uint8_t> other = FileBytes("T.DAT");
    struct Case {
        const char* what;
        bool dataFile;  // a data file beside the save file
        bool marked;    // ... marked in use
    } cases[] = {{"only the save file", false, false},
                 {"a half-built data file", true, true},
                 {"a data file that looks complete", true, false}};
    for (const auto& c : cases) {
        fs::remove("T.DAT");
        fs::remove("T.IX");
        FileBytesWrite("T.SAV", original);
        if (c.dataFile) {
            std::vector<std::uint8_t> partial = other;
            partial[20] = c.marked ? 1 : 0;
            FileBytesWrite("T.DAT", partial);
        }
        // While the save file is there the table needs its rebuild, and the
        // open changes nothing.
        FileImages before = DirectoryImages(dir_.path());
        DbTable* t = nullptr;
        TableOpen(t, "T", true);
        EXPECT_EQ(DbStatus.code, DbCode::needsRebuild) << c.what;
        EXPECT_EQ(DirectoryImages(dir_.path()), before) << c.what;
        Run();
        ASSERT_TRUE(DbStatus.ok) << c.what << " " << DbStatus.code;
        EXPECT_FALSE(FileThere("T.SAV")) << c.what;
        EXPECT_EQ(Contents(), records) << c.what;
    }
}

TEST_F(Rebuild, SplitNameReadsAndWritesTheRightFiles) {
    keys_ = {{10, 0}};
    Record a = Make("k", "1"), dup = Make("k", "2");
    Fill({a, dup}, {}, "A;B");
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
        bool table;  // a table T exists
        std::int32_t length;
        std::vector<KeyDescription> keys;
        std::uint16_t code;
    } cases[] = {
        {"neither data nor save file", false, recordLength, {{10, 0}}, DbCode::rebuildRenameFailed},
        {"record length 65536", true, 65536, {{10, 0}}, DbCode::rebuildRecordTooLong},
        {"record length 20", true, 20, {{10, 0}}, DbCode::recordTooShort},
        {"six keys", true, recordLength, std::vector<KeyDescription>(6, {10, 0}),
         DbCode::tooManyKeys},
        {"key length 101", true, recordLength, {{101, 0}}, DbCode::badKeyLength},
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
        if (c.table) Fill({Make("a", "b")});
        FileImages before = DirectoryImages(dir_.path());
        TableRebuild("T", c.length, std::uint16_t(c.keys.size()), c.keys, builder);
        EXPECT_FALSE(DbStatus.ok) << c.what;
        EXPECT_EQ(DbStatus.code, c.code) << c.what;
        EXPECT_EQ(DirectoryImages(dir_.path()), before) << c.what;
    }
}

TEST_F(Rebuild, MessageFileFailureGivesTheErrnoCode) {
    keys_ = {{10, 0}};
    Record a = Make("k", "1"), dup = Make("k", "2");
    Fill({a, dup});
    fs::create_directory("T.MSG");  // cannot be opened as a file: EISDIR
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
    Message m = MessageParse(FileBytes("T.MSG"), recordLength);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.removed, (std::vector<Removed>{{KeyOf(dup.data(), 1), 1, dup}}));
}

TEST_F(Rebuild, RecordBuffersThatDoNotFitChangeNothing) {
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
    FileImages before = DirectoryImages(dir_.path());

    heap::BudgetSet(1 << 20, 4000);
    TableRebuild("Big", length, 0, std::vector<KeyDescription>{}, builder);
    EXPECT_EQ(DbStatus.code, DbCode::rebuildNoHeap);
    heap::BudgetReset();
    EXPECT_EQ(DirectoryImages(dir_.path()), before);

    TableRebuild("Big", length, 0, std::vector<KeyDescription>{}, builder);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("BIG.SAV"));
    ASSERT_EQ(before["BIG.DAT"].size(), 4u * length);
    EXPECT_EQ(FileBytes("BIG.DAT"), before["BIG.DAT"]);
}

// A key text longer than its key is refused as the insertion refuses it, and
// the save file keeps every record.
TEST_F(Rebuild, AKeyTextLongerThanItsKeyFailsTheRebuild) {
    keys_ = {{10, 0}, {5, 1}};
    Fill({Make("a", "b")});
    const std::vector<std::uint8_t> original = FileBytes("T.DAT");
    Run();
    EXPECT_EQ(DbStatus.code, DbCode::keyTooLong);
    EXPECT_EQ(FileBytes("T.SAV"), original);
    keys_ = {{10, 0}, {10, 1}};
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(Contents(), std::vector<Record>{Make("a", "b")});
}

// The record length is the caller's, whatever the header says: a header with
// a zeroed or a wrong but plausible record length is refused by the open that
// names the length, and the rebuild recovers every record.
TEST_F(Rebuild, ADamagedRecordLengthIsRefusedAndRepaired) {
    std::vector<Record> records;
    for (int i = 0; i < 40; ++i)
        records.push_back(Make("r" + std::to_string(i), "a" + std::to_string(i % 3), 'a' + i));
    Fill(records, {7, 19});
    std::vector<Record> kept = records;
    kept.erase(kept.begin() + 18);
    kept.erase(kept.begin() + 6);
    const std::vector<std::uint8_t> original = FileBytes("T.DAT");
    for (std::int32_t stored : {0, recordLength + 1, recordLength - 1}) {
        for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
        std::vector<std::uint8_t> damaged = original;
        damaged[12] = std::uint8_t(stored);
        damaged[13] = damaged[14] = damaged[15] = 0;
        FileBytesWrite("T.DAT", damaged);
        Fill({}, {}, "U");  // an index file for T: everything but the header is sound
        fs::rename("U.IX", "T.IX");
        FileImages before = DirectoryImages(dir_.path());
        DbTable* t = nullptr;
        TableOpen(t, "T", true, recordLength);
        EXPECT_EQ(DbStatus.code, DbCode::needsRebuild) << stored;
        EXPECT_EQ(DirectoryImages(dir_.path()), before) << stored;
        Run();
        ASSERT_TRUE(DbStatus.ok) << stored << ": " << DbStatus.code;
        EXPECT_EQ(Contents(), kept) << stored;
        TableOpen(t, "T", true, recordLength);
        EXPECT_TRUE(DbStatus.ok) << stored;
        TableClose(t);
    }
}

// A data file shorter than the slots its header counts is refused at open;
// the rebuild keeps the records that are there.
TEST_F(Rebuild, ATruncatedDataFileIsRefusedAndTheRestKept) {
    std::vector<Record> records;
    for (int i = 0; i < 10; ++i) records.push_back(Make("t" + std::to_string(i), "x", 'a' + i));
    Fill(records);
    struct Case {
        const char* what;
        std::size_t cut;  // bytes taken off the end
        std::size_t kept;
    } cases[] = {{"a whole slot", recordLength, 9},
                 {"a part of a slot", 3, 9},
                 {"three slots", 3 * recordLength, 7}};
    const FileImages intact = DirectoryImages(dir_.path());
    for (const auto& c : cases) {
        DirectoryWrite(dir_.path(), intact);
        std::vector<std::uint8_t> data = FileBytes("T.DAT");
        data.resize(data.size() - c.cut);
        FileBytesWrite("T.DAT", data);
        DbTable* t = nullptr;
        TableOpen(t, "T", true);
        EXPECT_EQ(DbStatus.code, DbCode::needsRebuild) << c.what;
        EXPECT_EQ(t, nullptr);
        Run();
        ASSERT_TRUE(DbStatus.ok) << c.what << ": " << DbStatus.code;
        EXPECT_EQ(Contents(), std::vector<Record>(records.begin(), records.begin() + c.kept))
            << c.what;
    }
}

// A table file that is not a regular file is refused at once, as damaged;
// the rebuild leaves such a data file alone and replaces such an index file
// or journal (a journal that is a directory is set aside like any other).
TEST_F(Rebuild, SpecialFilesAreRefusedAtOnce) {
    std::vector<Record> records = {Make("a", "b")};
    Fill(records);
    const FileImages intact = DirectoryImages(dir_.path());
    struct Case {
        const char* what;
        const char* name;
        fs::file_type kind;  // symlink: a link to /dev/zero
        std::uint16_t openCode;
        bool rebuilt;
    } cases[] = {
        {"data file a FIFO", "T.DAT", fs::file_type::fifo, DbCode::tableDamaged, false},
        {"data file a link to a device", "T.DAT", fs::file_type::symlink, DbCode::tableDamaged,
         false},
        {"data file a directory", "T.DAT", fs::file_type::directory, DbCode::tableDamaged, false},
        {"index file a FIFO", "T.IX", fs::file_type::fifo, DbCode::needsRebuild, true},
        {"journal a link to a device", "T.DIA", fs::file_type::symlink, DbCode::tableDamaged, true},
        {"journal a directory", "T.DIA", fs::file_type::directory, DbCode::tableDamaged, true},
    };
    for (const auto& c : cases) {
        DirectoryWrite(dir_.path(), intact);
        fs::remove(c.name);
        if (c.kind == fs::file_type::fifo)
            ASSERT_EQ(mkfifo(c.name, 0644), 0);
        else if (c.kind == fs::file_type::directory)
            fs::create_directory(c.name);
        else
            fs::create_symlink("/dev/zero", c.name);
        const auto start = std::chrono::steady_clock::now();
        DbTable* t = nullptr;
        TableOpen(t, "T", true);
        EXPECT_EQ(DbStatus.code, c.openCode) << c.what;
        Run();
        if (c.rebuilt) {
            ASSERT_TRUE(DbStatus.ok) << c.what << ": " << DbStatus.code;
            EXPECT_EQ(Contents(), records) << c.what;
        } else {
            EXPECT_EQ(DbStatus.code, DbCode::tableDamaged) << c.what;
            EXPECT_FALSE(FileThere("T.SAV")) << c.what;
            EXPECT_EQ(fs::symlink_status(c.name).type(), c.kind) << c.what;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    }
}

// A journal that cannot be replayed is set aside for inspection, not
// replayed, by the rebuild that cures it; a clean one is removed.
TEST_F(Rebuild, ADamagedJournalIsKeptUnderAnotherName) {
    std::vector<Record> records = {Make("a", "1"), Make("b", "2")};
    Fill(records);
    const std::vector<std::uint8_t> damaged = {0, 0, 0, 7, 7};  // filler, then a tag of 0
    FileBytesWrite("T.DIA", damaged);
    FileBytesWrite("T.DIA.BAD", {1, 2, 3});  // one set aside earlier stays
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    EXPECT_EQ(DbStatus.code, DbCode::journalDamaged);
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("T.DIA"));
    EXPECT_EQ(FileBytes("T.DIA.BAD"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(FileBytes("T.DIA.BAD2"), damaged);
    EXPECT_EQ(Contents(), records);
    Run();  // the clean journal the open made goes without a trace
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_FALSE(FileThere("T.DIA"));
    EXPECT_FALSE(FileThere("T.DIA.BAD3"));
}

TEST_F(Rebuild, ATableOpenElsewhereIsRefused) {
    Fill({Make("a", "b")});
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    ASSERT_TRUE(DbStatus.ok);
    FileImages before = DirectoryImages(dir_.path());
    Run();
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    EXPECT_EQ(DirectoryImages(dir_.path()), before);
    TableClose(t);
}

// A save file that a rebuild in another program holds (locked, as it is
// while that rebuild runs) makes the table in use elsewhere, not a table to
// rebuild here; once it is free, the table needs its rebuild again.
TEST_F(Rebuild, ASaveFileHeldByARunningRebuildIsInUseElsewhere) {
    Fill({Make("a", "b")});
    fs::rename("T.DAT", "T.SAV");
    const int held = ::open("T.SAV", O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    FileImages before = DirectoryImages(dir_.path());
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    TableOpenReadOnly(t, "T");
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    EXPECT_EQ(DirectoryImages(dir_.path()), before);
    ::close(held);
    TableOpen(t, "T", true);
    EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);
    EXPECT_EQ(DirectoryImages(dir_.path()), before);
}

// A rebuild is one operation for program end: a termination signal that
// arrives while it runs ends the program only once the table is complete.
TEST_F(Rebuild, ATerminationSignalWaitsForTheRebuildToEnd) {
    std::vector<Record> records = {Make("a", "1"), Make("b", "2"), Make("a", "3")};
    Fill(records);
    EXPECT_EXIT(
        {
            ProgramEndInstall();
            bool raised = false;
            TableRebuild("T", recordLength, 2, keys_, [&](const std::uint8_t* r, KeyNumber k) {
                if (!raised) std::raise(SIGTERM);
                raised = true;
                return KeyOf(r, k);
            });
            std::_Exit(5);  // not reached: the rebuild's end acts on the signal
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_FALSE(FileThere("T.SAV"));
    EXPECT_EQ(Contents(), (std::vector<Record>{records[0], records[1]}));
}

}  // namespace
