// The file layer: chunking, truncation, errno mapping, drive not ready, case-
// insensitive names, rename without replacing, locking, the 2^31 limit.
#include <fcntl.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/files/db_file.h"
#include "engine/status.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

// A failure stays in DbStatus until it is reset, so it is cleared before and after each test.
// FileAbandon also runs for tests that never opened the file, and must accept that.
class FileLayerTest : public ::testing::Test {
  protected:
    void SetUp() override { StatusReset(); }
    void TearDown() override {
        FileAbandon(file);
        StatusReset();
    }
    // Fills the file with 0x5a outside the layer and then opens it through the layer. Tests call
    // this before they create an injector, so the setup is neither counted nor made to fail.
    DbFile OpenNew(const std::string& name, std::size_t size) {
        FileBytesWrite(dir / name, std::vector<std::uint8_t>(size, 0x5a));
        DbFile f;
        FileInit(f, dir / name);
        FileOpen(f);
        EXPECT_TRUE(DbStatus.ok);
        return f;
    }
    TempDir dir;
    DbFile file;
};

TEST_F(FileLayerTest, ReadAtUsesChunksOf65520Bytes) {
    // One byte over a chunk costs a second read: 65521 is 65520 + 1, and 2 * 65520 + 7 is two full
    // chunks and a read of 7 bytes.
    struct Case {
        std::size_t length;
        int reads;
    } cases[] = {{65520, 1}, {65521, 2}, {2 * 65520 + 7, 3}, {1, 1}};
    file = OpenNew("BIG", 3 * 65520);
    std::vector<std::uint8_t> buffer(3 * 65520);
    for (const Case& c : cases) {
        // An injector with no fault set only counts calls. A new one for each case starts the
        // count at zero.
        FaultInjector counter;
        FileReadAt(file, 0, c.length, buffer.data());
        EXPECT_TRUE(DbStatus.ok);
        EXPECT_EQ(counter.Count(FileCall::read), c.reads) << c.length;
        // The buffer starts as zeros, so in the first three cases this byte shows that the last
        // chunk arrived at its place.
        EXPECT_EQ(buffer[c.length - 1], 0x5a);
    }
}

TEST_F(FileLayerTest, WriteZerosUses1024ByteBlocksAndExtendsTheFile) {
    file = OpenNew("Z", 0);
    FaultInjector counter;
    // 2049 bytes go out as 1024 + 1024 + 1, hence three writes. Starting at offset 10 in an empty
    // file, they end at 2059.
    FileWriteZeros(file, 10, 2049);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(counter.Count(FileCall::write), 3);
    std::vector<std::uint8_t> bytes = FileBytes(dir / "Z");
    ASSERT_EQ(bytes.size(), 2059u);
    EXPECT_EQ(std::count(bytes.begin() + 10, bytes.end(), 0), 2049);
}

TEST_F(FileLayerTest, ReadBeyondTheEndFailsWith10070) {
    file = OpenNew("SHORT", 100);
    std::uint8_t buffer[50];
    // Only 40 of the 50 bytes exist. A partial read counts as a failure.
    FileReadAt(file, 60, 50, buffer);
    EXPECT_FALSE(DbStatus.ok);
    EXPECT_EQ(DbStatus.code, DbCode::readShort);
}

TEST_F(FileLayerTest, ZeroLengthWriteAtOffsetOneLeavesOneByte) {
    file = OpenNew("J", 300);
    // A write of no bytes cuts the file at the offset, here from 300 bytes to 1. The null buffer
    // is allowed because nothing is copied from it.
    FileWriteAt(file, 1, 0, nullptr);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(FileBytes(dir / "J").size(), 1u);
    EXPECT_EQ(FileSize(file), 1);
}

TEST_F(FileLayerTest, CloseOfAClosedFileFailsWith9904) {
    // FileInit sets the handle to -1 and opens nothing, so the close has no file to work on.
    FileInit(file, dir / "NONE");
    FileClose(file);
    EXPECT_EQ(DbStatus.code, DbCode::invalidHandle);
}

TEST_F(FileLayerTest, FileExistsOnAMissingFileLeavesTheStatusOk) {
    // A missing file is an answer here, not a failure; a failure code would stay set and spoil the
    // caller's later checks.
    EXPECT_FALSE(FileExists(dir / "MISSING.DAT"));
    EXPECT_TRUE(DbStatus.ok);
}

TEST_F(FileLayerTest, PathsAreCutTo64Characters) {
    std::string name(70, 'a');
    FileInit(file, name);
    EXPECT_EQ(file.path, std::string(64, 'a'));
    EXPECT_EQ(file.handle, -1);
}

TEST_F(FileLayerTest, TheLayerNeverResetsAFailure) {
    file = OpenNew("OK", 4);
    DbFile missing;
    FileInit(missing, dir / "NONE");
    FileOpen(missing);
    ASSERT_EQ(DbStatus.code, DbCode::fileNotFound);
    std::uint8_t b[4];
    // The file is open and long enough, yet the earlier code stays. A caller can therefore make
    // several calls and check once, but must reset the status before starting afresh.
    FileReadAt(file, 0, 4, b);
    EXPECT_FALSE(DbStatus.ok);
    EXPECT_EQ(DbStatus.code, DbCode::fileNotFound);
}

// Each file operation with each failure it can meet, and the code it gives.
TEST_F(FileLayerTest, ErrnoIsMappedPerOperation) {
    enum class Op { create, open, close, remove, rename, size, read, write, commit };
    // The operation picks the function of the layer, and the call is the one made to fail inside
    // it. The same errno can give different codes: ENOENT means a missing directory to create, but
    // a missing file to open. ENOMEDIUM gives driveNotReady for each operation tried with it.
    struct Case {
        Op op;
        FileCall call;
        int error;
        std::uint16_t code;
    } cases[] = {
        {Op::create, FileCall::open, ENOENT, DbCode::pathNotFound},
        {Op::create, FileCall::open, EMFILE, DbCode::tooManyOpenFiles},
        {Op::create, FileCall::open, EACCES, DbCode::systemFailure},
        {Op::open, FileCall::open, ENOENT, DbCode::fileNotFound},
        {Op::open, FileCall::open, ENFILE, DbCode::tooManyOpenFiles},
        {Op::open, FileCall::open, EINVAL, DbCode::invalidAccessMode},
        {Op::close, FileCall::close, EBADF, DbCode::invalidHandle},
        {Op::close, FileCall::close, EIO, DbCode::systemFailure},
        {Op::remove, FileCall::unlink, ENOENT, DbCode::fileNotFound},
        {Op::remove, FileCall::unlink, EPERM, DbCode::systemFailure},
        {Op::rename, FileCall::rename, EXDEV, DbCode::pathNotFound},
        {Op::rename, FileCall::rename, ENOENT, DbCode::fileNotFound},
        {Op::size, FileCall::length, EBADF, DbCode::invalidHandle},
        {Op::read, FileCall::read, EBADF, DbCode::invalidHandle},
        {Op::read, FileCall::read, EIO, DbCode::systemFailure},
        {Op::write, FileCall::write, ENOSPC, DbCode::writeShort},
        {Op::write, FileCall::write, EDQUOT, DbCode::writeShort},
        {Op::write, FileCall::write, EBADF, DbCode::invalidHandle},
        {Op::write, FileCall::write, EIO, DbCode::systemFailure},
        {Op::commit, FileCall::commit, ENOSPC, DbCode::writeShort},
        {Op::commit, FileCall::commit, EIO, DbCode::systemFailure},
        {Op::open, FileCall::open, ENOMEDIUM, DbCode::driveNotReady},
        {Op::read, FileCall::read, ENXIO, DbCode::driveNotReady},
        {Op::write, FileCall::write, ENODEV, DbCode::driveNotReady},
        {Op::remove, FileCall::unlink, ENOMEDIUM, DbCode::driveNotReady},
        {Op::commit, FileCall::commit, ENOMEDIUM, DbCode::driveNotReady},
    };
    int i = 0;
    for (const Case& c : cases) {
        // The trace shows the number before it is raised, so case 0 works on file F1.
        SCOPED_TRACE(testing::Message() << "case " << i++);
        std::string name = "F" + std::to_string(i);
        FileBytesWrite(dir / name, std::vector<std::uint8_t>(8, 1));
        DbFile f;
        FileInit(f, dir / name);
        // These four work from the path, the others need an open handle. Opening comes before the
        // injector exists, so the first call it sees belongs to the operation under test.
        if (c.op != Op::create && c.op != Op::open && c.op != Op::remove && c.op != Op::rename) {
            FileOpen(f);
            ASSERT_TRUE(DbStatus.ok);
        }
        StatusReset();
        {
            FaultInjector faults;
            faults.FailCall(c.call, 1, c.error);
            std::uint8_t b[8] = {};
            switch (c.op) {
                case Op::create:
                    FileCreate(f);
                    break;
                case Op::open:
                    FileOpen(f);
                    break;
                case Op::close:
                    FileClose(f);
                    break;
                case Op::remove:
                    FileDelete(f);
                    break;
                case Op::rename:
                    FileRename(f, dir / (name + "X"));
                    break;
                case Op::size:
                    FileSize(f);
                    break;
                case Op::read:
                    FileReadAt(f, 0, 4, b);
                    break;
                case Op::write:
                    FileWriteAt(f, 0, 4, b);
                    break;
                case Op::commit:
                    FileCommit(f);
                    break;
            }
            // Shows that the operation really made the call that was to fail, so the code below
            // comes from that fault.
            EXPECT_TRUE(faults.Fired());
        }
        EXPECT_FALSE(DbStatus.ok);
        EXPECT_EQ(DbStatus.code, c.code);
        // The injector is gone by now, so this cleanup meets no fault. It is needed because a
        // failed operation can leave the file open, and the status must be clear for the next
        // case.
        FileAbandon(f);
        StatusReset();
    }
}

TEST_F(FileLayerTest, ShortWriteFailsWith10075) {
    file = OpenNew("W", 0);
    FaultInjector faults;
    // The first write stops after 3 of the 10 bytes. The layer reports this as a failure and does
    // not go on with the rest.
    faults.ShortWrite(1, 3);
    std::uint8_t b[10] = {};
    FileWriteAt(file, 0, 10, b);
    EXPECT_EQ(DbStatus.code, DbCode::writeShort);
}

TEST_F(FileLayerTest, NothingIsWrittenOrReadBeyondTwoGigabytes) {
    file = OpenNew("LIMIT", 0);
    std::uint8_t b[8] = {};
    // The range starts below the limit but ends beyond it. It is refused whole: the file stays
    // empty, without even the bytes that would have fitted.
    FileWriteAt(file, kMaxFileOffset - 3, 8, b);
    EXPECT_EQ(DbStatus.code, DbCode::writeShort);
    // Without the reset the code of the write would remain and hide the result of the read.
    StatusReset();
    FileReadAt(file, kMaxFileOffset - 3, 8, b);
    EXPECT_EQ(DbStatus.code, DbCode::readShort);
    EXPECT_EQ(FileBytes(dir / "LIMIT").size(), 0u);
}

TEST_F(FileLayerTest, NamesAreFoundWithoutRegardToCaseAndCreatedUpperCase) {
    FileInit(file, dir / "Song.DAT");
    FileCreate(file);
    ASSERT_TRUE(DbStatus.ok);
    FileClose(file);
    // FileThere looks for the exact spelling on disk, while FileExists ignores case. The pair
    // shows which name was really created.
    EXPECT_TRUE(FileThere(dir / "SONG.DAT"));
    EXPECT_FALSE(FileThere(dir / "Song.DAT"));
    EXPECT_TRUE(FileExists(dir / "song.dat"));

    // An existing name in another case is that file: create truncates it.
    FileBytesWrite(dir / "album.ix", {1, 2, 3});
    FileInit(file, dir / "Album.IX");
    FileCreate(file);
    ASSERT_TRUE(DbStatus.ok);
    FileClose(file);
    EXPECT_EQ(FileBytes(dir / "album.ix").size(), 0u);
    EXPECT_FALSE(FileThere(dir / "ALBUM.IX"));

    FileInit(file, dir / "ALBUM.ix");
    FileOpen(file);
    EXPECT_TRUE(DbStatus.ok);
    FileClose(file);
    // Deleting works from the path, which is still there after the close.
    FileDelete(file);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_FALSE(FileThere(dir / "album.ix"));
}

TEST_F(FileLayerTest, RenameNeverReplacesAnExistingFile) {
    FileBytesWrite(dir / "SONG.DAT", {1});
    // The sizes, 1 and 2 bytes, tell the files apart afterwards. The target is spelled in another
    // case than the file on disk, so a check of the exact name alone would miss it.
    FileBytesWrite(dir / "song.sav", {2, 2});
    FileInit(file, dir / "Song.DAT");
    FileRename(file, dir / "Song.SAV");
    EXPECT_EQ(DbStatus.code, DbCode::systemFailure);
    EXPECT_EQ(FileBytes(dir / "SONG.DAT").size(), 1u);
    EXPECT_EQ(FileBytes(dir / "song.sav").size(), 2u);

    StatusReset();
    std::filesystem::remove(dir / "song.sav");
    FileRename(file, dir / "Song.SAV");
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_TRUE(FileThere(dir / "SONG.SAV"));
    EXPECT_FALSE(FileThere(dir / "SONG.DAT"));
}

TEST_F(FileLayerTest, CreateRenameAndDeleteSyncTheDirectory) {
    FaultInjector counter;
    FileInit(file, dir / "A.DAT");
    FileCreate(file);
    FileClose(file);
    // Syncs of the directory count as commits too. The total is read after the close and is still
    // 1, so closing adds none; rename and delete then add one each.
    int afterCreate = counter.Count(FileCall::commit);
    FileRename(file, dir / "B.DAT");
    int afterRename = counter.Count(FileCall::commit);
    DbFile b;
    FileInit(b, dir / "B.DAT");
    FileDelete(b);
    EXPECT_TRUE(DbStatus.ok);
    EXPECT_EQ(afterCreate, 1);
    EXPECT_EQ(afterRename, 2);
    EXPECT_EQ(counter.Count(FileCall::commit), 3);
}

TEST_F(FileLayerTest, ALockedFileCannotBeLockedThroughAnotherOpen) {
    file = OpenNew("LOCK.DAT", 4);
    ASSERT_TRUE(FileLock(file));
    DbFile second;
    FileInit(second, dir / "LOCK.DAT");
    // Opening the file again is allowed and only the lock is refused. Both opens are in one
    // process, so the lock must belong to the open file: a lock held by the process would not
    // conflict with itself.
    FileOpen(second);
    EXPECT_FALSE(FileLock(second));
    EXPECT_EQ(DbStatus.code, DbCode::tableInUseElsewhere);
    StatusReset();
    FileUnlock(file);
    EXPECT_TRUE(FileLock(second));
    FileAbandon(second);
}

TEST_F(FileLayerTest, CommitMakesOneDataSyncCall) {
    file = OpenNew("C", 4);
    FaultInjector counter;
    EXPECT_TRUE(FileCommit(file));
    EXPECT_EQ(counter.Count(FileCall::commit), 1);
    // The total over all kinds of call is also 1, so a commit does not touch the directory or ask
    // for the length.
    EXPECT_EQ(counter.Count(FileCall::any), 1);
}

}  // namespace
