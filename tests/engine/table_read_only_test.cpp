// Opening a table for reading only: the calls it makes (nothing opened for
// writing, created, renamed or removed; a shared lock), the locks between
// readers and a writer, and a journal that holds an unfinished change.
#include <fcntl.h>
#include <sys/file.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "engine/files/db_file.h"
#include "engine/files/file_services.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/engine_test_kit.h"

namespace {

const KeyDescription kSongKeys[5] = {{100, 0}, {50, 1}, {50, 1}};

// Records the flags of every open and every other call that could change a
// file, then passes the call on.
struct CallLog {
    std::vector<int> openFlags;
    std::vector<int> lockOperations;
    int changes = 0;  // pwrite, truncate, unlink, renames
};

FileServices Logging(CallLog& log) {
    FileServices s = FileServicesActive();
    FileServices inner = s;
    s.open = [&log, inner](const char* path, int flags, mode_t mode) {
        log.openFlags.push_back(flags);
        return inner.open(path, flags, mode);
    };
    s.flock = [&log, inner](int fd, int operation) {
        log.lockOperations.push_back(operation);
        return inner.flock(fd, operation);
    };
    s.pwrite = [&log, inner](int fd, const void* b, std::size_t n, off_t at) {
        ++log.changes;
        return inner.pwrite(fd, b, n, at);
    };
    s.truncate = [&log, inner](int fd, off_t length) {
        ++log.changes;
        return inner.truncate(fd, length);
    };
    s.unlink = [&log, inner](const char* path) {
        ++log.changes;
        return inner.unlink(path);
    };
    s.renameNoReplace = [&log, inner](const char* from, const char* to) {
        ++log.changes;
        return inner.renameNoReplace(from, to);
    };
    return s;
}

class ReadOnlyOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        TableCreate(Name(), 157, 3, kSongKeys);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        DbTable* t = nullptr;
        TableOpen(t, Name(), true);
        ASSERT_TRUE(DbStatus.ok);
        std::vector<std::uint8_t> record(157, 0);
        record[4] = 4;
        for (char c : std::string("Help")) record.push_back(std::uint8_t(c));
        record.resize(157);
        RecordNumber n = 0;
        RecordAdd(t, n, record);
        KeyAdd(t, 1, n, KeyString(std::string("HELP")));
        ASSERT_TRUE(DbStatus.ok);
        TableClose(t);
    }
    std::string Name() const { return dir / "Song"; }
    TempDir dir;
    StartedEngine engine;
};

TEST_F(ReadOnlyOpen, OpensForReadingOnlyUnderASharedLockAndChangesNothing) {
    std::vector<std::uint8_t> data = FileBytes(dir / "SONG.DAT"),
                              index = FileBytes(dir / "SONG.IX");
    CallLog log;
    DbTable* t = nullptr;
    {
        FileServicesScope scope(Logging(log));
        TableOpenReadOnly(t, Name());
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        RecordNumber r = 0;
        KeyString value;
        KeySearch(t, 1, r, value);
        EXPECT_TRUE(DbStatus.ok);
        EXPECT_EQ(r, 1);
        EXPECT_EQ(RecordCount(t), 1);
        // A change is refused by the file itself and leaves it as it was.
        std::vector<std::uint8_t> record(157, 0);
        RecordNumber n = 0;
        RecordAdd(t, n, record);
        EXPECT_FALSE(DbStatus.ok);
        TableClose(t);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    ASSERT_FALSE(log.openFlags.empty());
    for (int flags : log.openFlags) {
        EXPECT_EQ(flags & O_ACCMODE, O_RDONLY) << std::hex << flags;
        EXPECT_EQ(flags & (O_CREAT | O_TRUNC), 0) << std::hex << flags;
    }
    EXPECT_EQ(log.lockOperations.front(), LOCK_SH | LOCK_NB);
    for (int op : log.lockOperations) EXPECT_NE(op & LOCK_EX, LOCK_EX);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT"), data);
    EXPECT_EQ(FileBytes(dir / "SONG.IX"), index);
}

// Readers share the table; a writer and a reader exclude each other, in
// either order (the locks of two opens conflict even in one process).
TEST_F(ReadOnlyOpen, ReadersShareAndExcludeAWriter) {
    DbTable *reader1 = nullptr, *reader2 = nullptr, *writer = nullptr;
    TableOpenReadOnly(reader1, Name());
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpenReadOnly(reader2, Name());
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(writer, Name(), true);
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    EXPECT_EQ(writer, nullptr);
    TableClose(reader1);
    TableClose(reader2);

    TableOpen(writer, Name(), true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpenReadOnly(reader1, Name());
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    EXPECT_EQ(reader1, nullptr);
    TableClose(writer);
}

TEST_F(ReadOnlyOpen, TheJournalMustBeCleanOrAbsent) {
    // No journal: a table opened without one, or its journal removed.
    std::vector<std::uint8_t> journal = FileBytes(dir / "SONG.DIA");
    std::filesystem::remove(dir / "SONG.DIA");
    DbTable* t = nullptr;
    TableOpenReadOnly(t, Name());
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableClose(t);
    EXPECT_FALSE(FileThere(dir / "SONG.DIA")) << "a read-only open creates no journal";

    // A journal longer than its filler holds an unfinished change: refused,
    // and left exactly as it is for an open that can roll it back.
    journal.resize(40, 7);
    FileBytesWrite(dir / "SONG.DIA", journal);
    TableOpenReadOnly(t, Name());
    EXPECT_EQ(DbStatus.code, DbCode::journalUnfinishedReadOnly);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(FileBytes(dir / "SONG.DIA"), journal);
    // The lock was given back with the files.
    DbFile data;
    StatusReset();
    FileInit(data, dir / "SONG.DAT");
    FileOpen(data);
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_TRUE(FileLock(data));
    FileUnlock(data);
    FileAbandon(data);
}

}  // namespace
