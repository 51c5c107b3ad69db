// Creating, opening, closing and flushing tables: the bytes on disk, the
// checks on damaged headers, the journal at open, the lock.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "engine/engine_start.h"
#include "engine/files/file_services.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

// Runs create, open, change, flush and close on real files in a fresh directory and judges them by
// the status code and by the bytes on disk. Many tests build a table, alter its header, index or
// journal bytes directly, open it and check that a refusal changed nothing. DbStatus is shared by
// the engine calls, so it is read before the next call can replace it. Other programs, crashes and
// failing drives are played by wrapped file services, a forked child or a close that writes
// nothing.
const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};
const KeyDescription kAlbumKeys[5] = {{100, 0}, {50, 1}};

// Copies of a table's three files, taken before a call that must leave them alone.
struct FileImagesBefore {
    std::vector<std::uint8_t> data, index, journal;
};

class TableTest : public ::testing::Test {
  protected:
    // The name is given in mixed case, but the files on disk are in capitals: Song becomes
    // SONG.DAT, SONG.IX and SONG.DIA.
    std::string Name(const std::string& base = "Song") const { return dir / base; }
    // A failed assertion in here returns only from this helper; the calling test goes on.
    void CreateSong() {
        TableCreate(Name(), 157, 3, kSongKeys);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    // Declared before the engine, so it is destroyed after it: the engine stops while the table
    // files still exist.
    TempDir dir;
    StartedEngine engine;
};

TEST_F(TableTest, FreshSongTableHasTheExactBytes) {
    CreateSong();
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    // A table without records is already one slot long, because the header takes up slot 0.
    ASSERT_EQ(data.size(), 157u);
    // The 21 header bytes: the free chain's head at 0 (-1 for none), the highest slot at 8, the
    // record length 157 at 12, the key count 3 at 16 and the in-use byte at 20.
    std::vector<std::uint8_t> header = {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0,
                                        0,    157,  0,    0,    0, 3, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(header.begin(), header.end(), data.begin()));
    EXPECT_EQ(std::count(data.begin() + 21, data.end(), 0), 157 - 21);

    std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    // A row of the index holds one page of each key side by side, and row 0 holds the key headers:
    // 6764 + 3664 + 3664 = 14092. The page length follows from the key length as 62 * (length + 9)
    // + 6, so 100 gives 62 * 109 + 6 = 6764 and 50 gives 62 * 59 + 6 = 3664.
    ASSERT_EQ(index.size(), 14092u);
    struct Key {
        std::size_t column;
        std::int32_t pageLength;
        std::uint8_t duplicates;
    } keys[] = {{0, 6764, 0}, {6764, 3664, 1}, {6764 + 3664, 3664, 1}};
    // Counting the non-zero bytes of the whole file catches stray bytes that the field checks
    // below do not look at.
    std::size_t nonZero = 0;
    for (std::uint8_t b : index) nonZero += b != 0;
    for (const Key& k : keys) {
        EXPECT_EQ(LeI32(index, k.column), -1);
        EXPECT_EQ(LeI32(index, k.column + 4), 0);
        EXPECT_EQ(LeI32(index, k.column + 8), 0);
        EXPECT_EQ(LeI32(index, k.column + 12), k.pageLength);
        EXPECT_EQ(LeI32(index, k.column + 16), 0);
        EXPECT_EQ(index[k.column + 20], k.duplicates);
        EXPECT_EQ(index[k.column + 21], 0);
        EXPECT_EQ(LeI32(index, k.column + 22), 0);
    }
    // Nothing but the three headers: 4 bytes of head, 2 of page length, one
    // duplicates byte for the two keys that allow them.
    EXPECT_EQ(nonZero, 3u * 4 + 3u * 2 + 2);

    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(RecordCount(table), 0);
    EXPECT_EQ(TableKeyCount(table), 3);
    EXPECT_EQ(table->rowWidth, 14092);
    // Descriptor 0 belongs to the data file and descriptor k to key k, so key 3 starts after the
    // pages of keys 1 and 2.
    EXPECT_EQ(table->descriptors[3].column, 6764 + 3664);
    EXPECT_EQ(table->descriptors[2].keyLength, 50);
    TableClose(table);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA"), std::vector<std::uint8_t>{0});  // the filler is 0
}

TEST_F(TableTest, FreshAlbumTableSizes) {
    TableCreate(Name("Album"), 282, 2, kAlbumKeys);
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(FileBytes(dir / "ALBUM.DAT").size(), 282u);
    // One row of two pages: 6764 + 3664 = 10428.
    EXPECT_EQ(FileBytes(dir / "ALBUM.IX").size(), 10428u);
}

TEST_F(TableTest, CreateChecksEveryArgumentBeforeTouchingAnyFile) {
    CreateSong();
    std::vector<std::uint8_t> before = FileBytes(dir / "SONG.DAT");
    // The second key has length 0; the first is valid, so the check has to go past it.
    const KeyDescription zero[5] = {{100, 0}, {0, 0}};
    const KeyDescription tooLong[5] = {{101, 0}};
    // A record of 20 bytes could not hold the 21-byte header. The pair 20 and 6 breaks two rules
    // and shows that the key count is judged before the length. With a count of 6 the span still
    // has only 5 entries, so the count must be refused before the descriptions are read that far.
    struct Case {
        std::int32_t length;
        std::uint16_t keys;
        const KeyDescription* desc;
        std::uint16_t code;
    } cases[] = {
        {20, 0, kSongKeys, DbCode::recordTooShort}, {20, 6, kSongKeys, DbCode::tooManyKeys},
        {157, 6, kSongKeys, DbCode::tooManyKeys},   {157, 2, zero, DbCode::badKeyLength},
        {157, 1, tooLong, DbCode::badKeyLength},
    };
    for (const Case& c : cases) {
        TableCreate(Name(), c.length, c.keys, std::span(c.desc, 5));
        EXPECT_EQ(DbStatus.code, c.code);
        EXPECT_EQ(FileBytes(dir / "SONG.DAT"), before);
        EXPECT_EQ(FileBytes(dir / "SONG.IX").size(), 14092u);
    }
    // The same refusal where no table exists: it must not leave new files behind.
    TableCreate(Name("Other"), 157, 1, tooLong);
    EXPECT_FALSE(FileThere(dir / "OTHER.DAT"));
    EXPECT_FALSE(FileThere(dir / "OTHER.IX"));
}

// The create of the start-up: a data file of the name, in any case, or one
// that another program makes between the look-up and the create itself, is
// refused and left as it is, with the index and journal beside it.
TEST_F(TableTest, CreateNewRefusesAnExistingDataFileAndTouchesNothing) {
    CreateSong();
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    ASSERT_TRUE(DbStatus.ok);
    RecordNumber n = 0;
    // One record makes the table differ from a fresh one, so a create that replaced it would show
    // in the bytes.
    RecordAdd(table, n, std::vector<std::uint8_t>(157, 0));
    TableClose(table);
    const FileImagesBefore before{FileBytes(dir / "SONG.DAT"), FileBytes(dir / "SONG.IX"),
                                  FileBytes(dir / "SONG.DIA")};
    auto unchanged = [&] {
        EXPECT_EQ(FileBytes(dir / "SONG.DAT"), before.data);
        EXPECT_EQ(FileBytes(dir / "SONG.IX"), before.index);
        EXPECT_EQ(FileBytes(dir / "SONG.DIA"), before.journal);
    };
    // Lower case on purpose: the look-up has to find SONG.DAT.
    TableCreateNew(dir / "song", 157, 3, kSongKeys);
    EXPECT_EQ(DbStatus.code, DbCode::fileExists);
    unchanged();

    // The data file appears just before the exclusive create.
    std::filesystem::rename(dir / "SONG.DAT", dir / "held");
    FileServices services = FileServicesPosix();
    // The capture copies the original function before the assignment replaces it; calling
    // services.open inside would recurse. The data file is absent during the look-up and moves
    // back into place on the first open with O_EXCL, so only the exclusive create itself can
    // notice it.
    services.open = [&, open = services.open](const char* path, int flags, mode_t mode) {
        if ((flags & O_EXCL) != 0) std::filesystem::rename(dir / "held", dir / "SONG.DAT");
        return open(path, flags, mode);
    };
    {
        FileServicesScope scope(services);
        TableCreateNew(Name(), 157, 3, kSongKeys);
    }
    EXPECT_EQ(DbStatus.code, DbCode::fileExists);
    unchanged();
}

// Where no data file exists, the new table has the bytes TableCreate gives;
// a stale index and journal of the name are replaced. The data file is
// locked against other programs until the table is complete, and a failure
// of any file call leaves no file of the table and nothing open.
TEST_F(TableTest, CreateNewMakesTheTableLockedUntilItIsComplete) {
    CreateSong();
    const std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    const std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    // Puts back the state before each create: no data file, but an index and a journal with
    // contents that a new table must not inherit.
    auto stale = [&] {
        std::filesystem::remove(dir / "SONG.DAT");
        FileBytesWrite(dir / "SONG.IX", {1, 2, 3});
        FileBytesWrite(dir / "SONG.DIA", {0, 0xe8, 0x03, 0, 0});
    };
    stale();
    int lockedWhileBuilding = 0;
    FileServices services = FileServicesPosix();
    services.open = [&, open = services.open](const char* path, int flags, mode_t mode) {
        // The creation of the index is a moment when the data file exists and the table is not yet
        // complete.
        if (std::filesystem::path(path).filename() == "SONG.IX" && (flags & O_CREAT) != 0) {
            // Opened directly, not through the services. A flock belongs to the open file
            // description, so this second one conflicts with the engine's lock even within one
            // process. A shared request is refused only by an exclusive lock, and LOCK_NB makes it
            // fail with EWOULDBLOCK instead of waiting forever.
            int other = ::open((dir / "SONG.DAT").c_str(), O_RDONLY);
            if (other >= 0 && flock(other, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                ++lockedWhileBuilding;
            if (other >= 0) ::close(other);
        }
        return open(path, flags, mode);
    };
    {
        FileServicesScope scope(services);
        TableCreateNew(Name(), 157, 3, kSongKeys);
    }
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(lockedWhileBuilding, 1);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT"), data);
    EXPECT_EQ(FileBytes(dir / "SONG.IX"), index);
    EXPECT_FALSE(FileThere(dir / "SONG.DIA"));

    // The count includes the two dot entries and the descriptor of opendir itself. These are the
    // same in each call, so only the difference between two counts means anything.
    auto descriptors = [] {
        int count = 0;
        if (DIR* d = opendir("/proc/self/fd")) {
            while (readdir(d) != nullptr) ++count;
            closedir(d);
        }
        return count;
    };
    int calls = 0;
    stale();
    {
        // A run without faults gives the number of file calls; the loop below then fails each of
        // them in turn.
        FaultInjector counting;
        TableCreateNew(Name(), 157, 3, kSongKeys);
        calls = counting.Count(FileCall::any);
    }
    // Guards against a loop that passes because it has next to nothing to do.
    ASSERT_GT(calls, 10);
    for (int call = 1; call <= calls; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        stale();
        const int open = descriptors();
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, call, EIO);
            TableCreateNew(Name(), 157, 3, kSongKeys);
        }
        // Checked after success and failure alike: no descriptor may stay open on either path.
        EXPECT_EQ(descriptors(), open);
        // A failed call need not fail the create. If the create reports success, the files must be
        // complete; if it does not, a data file found here is its own leftover, since stale()
        // removed the old one.
        if (DbStatus.ok) {
            EXPECT_EQ(FileBytes(dir / "SONG.DAT"), data);
            EXPECT_EQ(FileBytes(dir / "SONG.IX"), index);
        } else {
            EXPECT_FALSE(FileThere(dir / "SONG.DAT"));
        }
    }
}

TEST_F(TableTest, TableWithoutKeysHasNoIndexFile) {
    TableCreate(Name("Plain"), 30, 0, {});
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_FALSE(FileThere(dir / "PLAIN.IX"));
    DbTable* table = nullptr;
    TableOpen(table, Name("Plain"), true);
    ASSERT_TRUE(DbStatus.ok);
    // -1 marks the index file as not open, as there is none.
    EXPECT_EQ(table->indexFile.handle, -1);
    TableClose(table);
    EXPECT_TRUE(DbStatus.ok);
}

TEST_F(TableTest, CreateReplacesAnExistingTableInAnotherCase) {
    CreateSong();
    TableCreate(dir / "SONG", 157, 3, kSongKeys);
    ASSERT_TRUE(DbStatus.ok);
    std::size_t files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // Just SONG.DAT and SONG.IX: a create that told the two spellings apart would have left a
    // second set beside them.
    EXPECT_EQ(files, 2u);
}

TEST_F(TableTest, OpenFailuresGiveTheirCodesAndLeaveNoJournal) {
    DbTable* table = nullptr;
    TableOpen(table, Name("Nothing"), true);
    EXPECT_EQ(DbStatus.code, DbCode::fileNotFound);
    EXPECT_EQ(table, nullptr);
    EXPECT_FALSE(FileThere(dir / "NOTHING.DIA"));

    CreateSong();
    std::filesystem::remove(dir / "SONG.IX");
    TableOpen(table, Name(), true);
    // A missing index is no missing table: the data file is there, so the code asks for a rebuild
    // and not for another name.
    EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);
    EXPECT_FALSE(FileThere(dir / "SONG.DIA"));
    EXPECT_TRUE(OpenTableList().empty());
}

// Damaged headers: each field in turn, and the code the open gives.
TEST_F(TableTest, DamagedHeadersAreRefusedWithTheirCodes) {
    // The page lengths are chosen around 62 * (key length + 9) + 6. 6765 fits no key length at
    // all; 62 * 9 + 6 = 564 would mean length 0, and 62 * 110 + 6 = 6826 would mean 101, one over
    // the limit. The offsets from 6764 on lie in the header of key 2.
    struct Case {
        const char* file;
        std::size_t offset;
        std::int32_t value;
        int width;
        std::uint16_t code;
    } cases[] = {
        {"SONG.DAT", 16, 6, 1, DbCode::headerTooManyKeys},
        {"SONG.DAT", 20, 1, 1, DbCode::needsRebuild},
        {"SONG.DAT", 12, 0, 4, DbCode::tableDamaged},
        {"SONG.DAT", 8, -5, 4, DbCode::tableDamaged},
        {"SONG.DAT", 4, 3, 4, DbCode::tableDamaged},
        {"SONG.IX", 12, 6765, 4, DbCode::pageLengthBad},
        {"SONG.IX", 12, 62 * 9 + 6, 4, DbCode::pageKeyLengthBad},
        {"SONG.IX", 12, 62 * 110 + 6, 4, DbCode::pageKeyLengthBad},
        {"SONG.IX", 6764 + 16, 4, 4, DbCode::tableDamaged},
        {"SONG.IX", 8, -1, 4, DbCode::tableDamaged},
    };
    for (const Case& c : cases) {
        // Made anew for each case, since the file of the last case is still damaged.
        CreateSong();
        std::vector<std::uint8_t> bytes = FileBytes(dir / c.file);
        // Writes the value with its low byte first: -5 over four bytes becomes fb ff ff ff.
        for (int i = 0; i < c.width; ++i) bytes[c.offset + i] = std::uint8_t(c.value >> (8 * i));
        FileBytesWrite(dir / c.file, bytes);
        DbTable* table = nullptr;
        TableOpen(table, Name(), true);
        EXPECT_EQ(DbStatus.code, c.code) << c.file << " @" << c.offset;
        EXPECT_EQ(table, nullptr);
        EXPECT_TRUE(OpenTableList().empty());
        // A refused open must not repair or alter the damaged file.
        EXPECT_EQ(FileBytes(dir / c.file), bytes);
    }
}

// A change that took a new index row and died before its commit: its key
// headers reached the disk, the row did not. The rollback restores the
// headers, and the file then holds every row they count: the table opens.
TEST_F(TableTest, ARolledBackChangeWhoseNewRowWasLostOpens) {
    CreateSong();
    // Taken before the change, these bytes serve as the before-images that the journal below
    // carries.
    const std::vector<std::uint8_t> freshData = FileBytes(dir / "SONG.DAT");
    const std::vector<std::uint8_t> freshIndex = FileBytes(dir / "SONG.IX");
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    std::vector<std::uint8_t> record(157, 0);
    RecordNumber n = 0;
    RecordAdd(table, n, record);
    // The first entry of each key needs a page, so the index grows by one row, from 14092 to 28184
    // bytes.
    for (KeyNumber k = 1; k <= 3; ++k) KeyAdd(table, k, n, KeyString("Yesterday"));
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableClose(table);
    std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
    index.resize(14092);  // the headers count page 1 of each key; its row is gone
    FileBytesWrite(dir / "SONG.IX", index);
    // The journal of the change: the before-images of the four headers.
    std::vector<std::uint8_t> journal = {0};
    // Builds one entry of 34 bytes: a 4-byte head with the file number (0 for data, k for key k),
    // the image filled up to 26 bytes, and a 4-byte trailer. The data header has 21 bytes and gets
    // 5 of filling; a key header has exactly 26. Four entries after the leading byte make 137
    // bytes.
    auto entry = [&](std::uint16_t file, const std::uint8_t* image, std::size_t size) {
        const std::uint8_t head[4] = {0xe8, 0x03, std::uint8_t(file), 0};
        journal.insert(journal.end(), head, head + 4);
        journal.insert(journal.end(), image, image + size);
        journal.insert(journal.end(), 26 - size, 0);
        journal.insert(journal.end(), {0xfe, 0xff, 0xff, 0xff});
    };
    entry(0, freshData.data(), 21);
    const std::size_t columns[] = {0, 6764, 6764 + 3664};
    for (std::uint16_t k = 1; k <= 3; ++k) entry(k, freshIndex.data() + columns[k - 1], 26);
    FileBytesWrite(dir / "SONG.DIA", journal);
    // The order inside the open matters. The same 14092 bytes without a journal are refused,
    // because the headers count a row that is not there; here the rollback has to bring back the
    // old headers before the file length is judged against them.
    TableOpen(table, Name(), true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    EXPECT_EQ(RecordCount(table), 0);
    TableClose(table);
    // After the rollback only the leading byte is left, so the next open has nothing to replay.
    EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u);
}

// Headers that are sound in themselves but describe another table than the
// caller's definition (a key count, a key length or a duplicates flag
// changed): the table is not trusted and needs its rebuild, before anything
// is rolled back or written with the wrong shape.
TEST_F(TableTest, HeadersThatDisagreeWithTheDefinitionAskForTheRebuild) {
    // A third key of 40 gives a page of 62 * 49 + 6 = 3044 bytes instead of 3664. Such a table is
    // sound in itself and only the comparison with the definition can refuse it.
    const KeyDescription otherThirdKey[5] = {{100, 0}, {50, 1}, {40, 1}};
    struct Case {
        const char* what;
        const char* file;
        std::size_t offset;
        std::uint8_t value;
        const KeyDescription* created;
    } cases[] = {
        {"the definition itself", nullptr, 0, 0, kSongKeys},
        {"a data header counting 2 keys", "SONG.DAT", 16, 2, kSongKeys},
        {"a data header counting no key", "SONG.DAT", 16, 0, kSongKeys},
        {"key 1 allowing duplicates", "SONG.IX", 20, 1, kSongKeys},
        {"key 2 refusing duplicates", "SONG.IX", 6764 + 20, 0, kSongKeys},
        {"key 3 of length 40", nullptr, 0, 0, otherThirdKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableCreate(Name(), 157, 3, std::span(c.created, 5));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        if (c.file != nullptr) {
            std::vector<std::uint8_t> bytes = FileBytes(dir / c.file);
            bytes[c.offset] = c.value;
            FileBytesWrite(dir / c.file, bytes);
        }
        const std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
        const std::vector<std::uint8_t> index = FileBytes(dir / "SONG.IX");
        // Only the first case matches the definition; it proves that the refusals come from the
        // changes and not from the extra arguments.
        const bool sound = c.file == nullptr && c.created == kSongKeys;
        DbTable* table = nullptr;
        TableOpen(table, Name(), true, 157, std::span(kSongKeys, 3));
        EXPECT_EQ(DbStatus.ok, sound) << DbStatus.code;
        EXPECT_EQ(DbStatus.code, sound ? 0 : DbCode::needsRebuild);
        // After a refused open the pointer is null and this close merely sets badTable, which is
        // why the status is checked before it.
        TableClose(table);
        TableOpenReadOnly(table, Name(), 157, std::span(kSongKeys, 3));
        EXPECT_EQ(DbStatus.ok, sound) << DbStatus.code;
        EXPECT_EQ(DbStatus.code, sound ? 0 : DbCode::needsRebuild);
        TableClose(table);
        EXPECT_TRUE(OpenTableList().empty());
        // Compared after both kinds of open, so neither may have written to a table it refused,
        // nor to the sound one.
        EXPECT_EQ(FileBytes(dir / "SONG.DAT"), data);
        EXPECT_EQ(FileBytes(dir / "SONG.IX"), index);
    }
}

// An index file cut short, inside its key headers or inside the pages its
// headers count, cannot be used: searches would miss what it lost. Both
// opens ask for the rebuild and change nothing; the whole file opens.
TEST_F(TableTest, IndexFileCutShortAsksForARebuild) {
    CreateSong();
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    std::vector<std::uint8_t> record(157, 0);
    RecordNumber n = 0;
    RecordAdd(table, n, record);
    for (KeyNumber k = 1; k <= 3; ++k) KeyAdd(table, k, n, KeyString("Yesterday"));
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableClose(table);
    const std::vector<std::uint8_t> whole = FileBytes(dir / "SONG.IX");
    // Row 0 with the headers and row 1 with the first page of each key.
    ASSERT_EQ(whole.size(), 2u * 14092);
    // 6774 ends inside the header of key 2, which starts at 6764. 14092 keeps all headers but
    // loses row 1, and 28183 lacks a single byte of it. The full 28184 must open, so the limit is
    // exact.
    for (std::size_t length :
         {std::size_t(6764 + 10), std::size_t(14092), whole.size() - 1, whole.size()}) {
        SCOPED_TRACE(length);
        FileBytesWrite(dir / "SONG.IX",
                       std::vector<std::uint8_t>(whole.begin(), whole.begin() + length));
        const std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
        const std::uint16_t expected = length == whole.size() ? 0 : DbCode::needsRebuild;
        TableOpen(table, Name(), true);
        EXPECT_EQ(DbStatus.code, expected);
        TableClose(table);
        TableOpenReadOnly(table, Name());
        EXPECT_EQ(DbStatus.code, expected);
        TableClose(table);
        EXPECT_EQ(FileBytes(dir / "SONG.IX").size(), length);
        EXPECT_EQ(FileBytes(dir / "SONG.DAT"), data);
    }
}

TEST_F(TableTest, ADataFileCutShortAndAShortHeapGiveTheirCodes) {
    CreateSong();
    std::vector<std::uint8_t> bytes = FileBytes(dir / "SONG.DAT");
    // Ten bytes are fewer than the 21 of the header, so the read comes up short before any field
    // can be judged.
    FileBytesWrite(dir / "SONG.DAT", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10));
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    EXPECT_EQ(DbStatus.code, DbCode::readShort);
    FileBytesWrite(dir / "SONG.DAT", bytes);

    // Too little for an open or a create. The last open, after the reset, shows that the table was
    // fine and that the refusals left nothing in its way.
    heap::BudgetSet(64);
    TableOpen(table, Name(), true);
    EXPECT_EQ(DbStatus.code, DbCode::noHeapForOpen);
    TableCreate(Name("Other"), 157, 3, kSongKeys);
    EXPECT_EQ(DbStatus.code, DbCode::noHeapForCreate);
    EXPECT_FALSE(FileThere(dir / "OTHER.DAT"));
    heap::BudgetReset();
    TableOpen(table, Name(), true);
    EXPECT_TRUE(DbStatus.ok);
    TableClose(table);
}

TEST_F(TableTest, JournalAtOpen) {
    CreateSong();
    // The first byte is filler and an entry starts with the next two. A single byte is therefore a
    // clean journal whatever its value. The cut entry starts like a real one and just ends too
    // early, while 0 0 and 63 0 cannot start an entry and make the journal damaged.
    struct Case {
        std::vector<std::uint8_t> journal;
        bool opens;
        std::uint16_t code;
    } cases[] = {
        {{0x77}, true, 0},           // clean: stays as it is
        {{}, true, 0},               // empty: nothing to replay, becomes 1 byte
        {{0, 0xe8, 0x03}, true, 0},  // an entry cut short: the end of the journal
        {{0, 0, 0}, false, DbCode::journalDamaged},
        {{0, 63, 0}, false, DbCode::journalDamaged},
    };
    for (const Case& c : cases) {
        FileBytesWrite(dir / "SONG.DIA", c.journal);
        DbTable* table = nullptr;
        TableOpen(table, Name(), true);
        EXPECT_EQ(DbStatus.ok, c.opens);
        EXPECT_EQ(DbStatus.code, c.code);
        if (c.opens) {
            std::vector<std::uint8_t> j = FileBytes(dir / "SONG.DIA");
            ASSERT_EQ(j.size(), 1u);
            // A clean journal keeps its byte; a replay writes the filler 0.
            EXPECT_EQ(j[0], c.journal.size() == 1 ? 0x77 : 0);
            TableClose(table);
        } else {
            // A damaged journal keeps its length: the refused open does not cut it.
            EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), c.journal.size());
        }
    }
}

TEST_F(TableTest, OpenWithoutJournalDeletesAnOldJournal) {
    CreateSong();
    FileBytesWrite(dir / "SONG.DIA", {0});
    DbTable* table = nullptr;
    TableOpen(table, Name(), false);
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_FALSE(FileThere(dir / "SONG.DIA"));
    TableClose(table);
}

TEST_F(TableTest, JournaledOpenAndCloseChangeNoFile) {
    CreateSong();
    // 9 differs from the filler 0 that a replay writes, so a journal written anew would be
    // noticed.
    FileBytesWrite(dir / "SONG.DIA", {9});
    auto before = std::make_pair(FileBytes(dir / "SONG.DAT"), FileBytes(dir / "SONG.IX"));
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    TableClose(table);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT"), before.first);
    EXPECT_EQ(FileBytes(dir / "SONG.IX"), before.second);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA"), std::vector<std::uint8_t>{9});
}

TEST_F(TableTest, ClosedOrUnknownTablesAreRefusedByTheGuard) {
    CreateSong();
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    DbTable* stale = table;
    TableClose(table);
    // The first close set the pointer to null, so this one has no table to work on and reports
    // badTable.
    TableClose(table);
    EXPECT_EQ(DbStatus.code, DbCode::badTable);
    // The old address is still passed in; the guard has to refuse it without relying on what that
    // memory now holds.
    EXPECT_EQ(RecordCount(stale), 0);
    EXPECT_EQ(DbStatus.code, DbCode::badTable);
    DbTable fake;
    // The right magic is not enough: this table was never opened.
    fake.magic = kTableMagic;
    EXPECT_EQ(TableKeyCount(&fake), 0);
    EXPECT_EQ(DbStatus.code, DbCode::badTable);
}

TEST_F(TableTest, ASecondOpenOfAnOpenTableIsRefused) {
    CreateSong();
    DbTable* first = nullptr;
    DbTable* second = nullptr;
    TableOpen(first, Name(), true);
    ASSERT_TRUE(DbStatus.ok);
    TableOpen(second, Name(), true);
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    EXPECT_EQ(second, nullptr);
    TableClose(first);
    // The same call as the refused one; it succeeds now because the close gave up the hold on the
    // table.
    TableOpen(second, Name(), true);
    EXPECT_TRUE(DbStatus.ok);
    TableClose(second);
}

// Another process (a forked child; its own opens are new descriptions of the
// files) can neither open nor replace the table while this one holds it, and
// its refused open leaves the holder's journal alone.
TEST_F(TableTest, AnotherProgramCannotOpenOrReplaceAnOpenTable) {
    CreateSong();
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    ASSERT_TRUE(DbStatus.ok);
    const std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    // The child reports both results in its exit code, as failed expectations in it would not
    // reach the parent. _Exit skips the destructors, so the child does not delete the directory or
    // stop the engine on the parent's files. It opens without a journal, which on success deletes
    // an old one; that is why the parent checks SONG.DIA afterwards.
    EXPECT_EXIT(
        {
            DbTable* other = nullptr;
            TableOpen(other, Name(), false);
            bool openRefused = DbStatus.code == DbCode::tableInUseElsewhere && other == nullptr;
            TableCreate(Name(), 157, 3, kSongKeys);
            bool createRefused = DbStatus.code == DbCode::tableInUseElsewhere;
            std::_Exit(openRefused && createRefused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileBytes(dir / "SONG.DAT"), data);
    EXPECT_TRUE(FileThere(dir / "SONG.DIA"));
    TableClose(table);
}

// Creating a table deletes the old one; a table that is open (here or in
// another program) is never deleted under its user.
TEST_F(TableTest, CreateNeverReplacesAnOpenTable) {
    CreateSong();
    DbTable* table = nullptr;
    TableOpen(table, Name(), true);
    ASSERT_TRUE(DbStatus.ok);
    std::vector<std::uint8_t> record(157, 0);
    RecordNumber n = 0;
    RecordAdd(table, n, record);
    // Taken while the table is open and after a journaled record. The data file already holds that
    // record, so the same image is still right after the close further down.
    const FileImagesBefore before{FileBytes(dir / "SONG.DAT"), FileBytes(dir / "SONG.IX"),
                                  FileBytes(dir / "SONG.DIA")};
    TableCreate(dir / "song", 157, 3, kSongKeys);
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT"), before.data);
    EXPECT_EQ(FileBytes(dir / "SONG.IX"), before.index);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA"), before.journal);
    EXPECT_EQ(RecordCount(table), 1);
    TableClose(table);

    // A drive that is not ready when asked whether the table exists: nothing
    // is deleted either.
    {
        FaultInjector faults;
        // The first stat fails with a missing medium. An answer of "not ready" must not be taken
        // for "no such table", which would let the create go ahead.
        faults.DriveNotReady(FileCall::stat, 1);
        TableCreate(Name(), 157, 3, kSongKeys);
        EXPECT_EQ(DbStatus.code, DbCode::driveNotReady);
    }
    EXPECT_EQ(FileBytes(dir / "SONG.DAT"), before.data);

    // With the table closed and the drive ready, the same call replaces it: 157 bytes are the bare
    // header slot, and the old journal goes too.
    TableCreate(Name(), 157, 3, kSongKeys);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT").size(), 157u);
    EXPECT_FALSE(FileThere(dir / "SONG.DIA"));
}

TEST_F(TableTest, UnjournaledChangesSetTheInUseByteUntilFlushOrClose) {
    CreateSong();
    DbTable* table = nullptr;
    TableOpen(table, Name(), false);
    ASSERT_TRUE(DbStatus.ok);
    std::vector<std::uint8_t> record(157, 0);
    RecordNumber n = 0;
    RecordAdd(table, n, record);
    ASSERT_TRUE(DbStatus.ok);
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT");
    // The in-use byte reaches the disk with the change itself, before the header does. A crash
    // from here on leaves a table that says it cannot be relied on.
    EXPECT_EQ(data[20], 1);
    EXPECT_EQ(LeI32(data, 8), 0);  // the header waits for the flush

    TableFlush(table);
    ASSERT_TRUE(DbStatus.ok);
    data = FileBytes(dir / "SONG.DAT");
    EXPECT_EQ(data[20], 0);
    EXPECT_EQ(LeI32(data, 8), 1);

    // The flush cleared the byte, so the next change has to set it again; it is not a matter of
    // the first change after opening only.
    RecordAdd(table, n, record);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], 1);
    TableClose(table);
    data = FileBytes(dir / "SONG.DAT");
    EXPECT_EQ(data[20], 0);
    EXPECT_EQ(LeI32(data, 8), 2);
}

TEST_F(TableTest, AnUnjournaledTableLeftInUseAsksForARebuild) {
    CreateSong();
    DbTable* table = nullptr;
    TableOpen(table, Name(), false);
    std::vector<std::uint8_t> record(157, 0);
    RecordNumber n = 0;
    RecordAdd(table, n, record);
    // The program dies: the files are closed without anything written.
    TableCloseInternal(table, false);
    // The in-use byte was set by the record and no flush or close cleared it. Asking for a journal
    // now does not help, since the earlier run kept none to roll back with.
    TableOpen(table, Name(), true);
    EXPECT_EQ(DbStatus.code, DbCode::needsRebuild);
}

TEST_F(TableTest, EngineStopClosesEveryTable) {
    CreateSong();
    TableCreate(Name("Album"), 282, 2, kAlbumKeys);
    DbTable* song = nullptr;
    DbTable* album = nullptr;
    // One table without a journal and one with, so that the stop has to deal with both kinds.
    TableOpen(song, Name(), false);
    TableOpen(album, Name("Album"), true);
    std::vector<std::uint8_t> record(157, 0);
    RecordNumber n = 0;
    RecordAdd(song, n, record);
    ASSERT_EQ(OpenTableList().size(), 2u);
    EngineStop();
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_TRUE(OpenTableList().empty());
    // The stop closed the changed table properly: its in-use byte is back to 0, as after
    // TableClose.
    EXPECT_EQ(FileBytes(dir / "SONG.DAT")[20], 0);
    // The fixture stops the engine once more when it is destroyed, so it has to be running again
    // by then.
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
}

}  // namespace
