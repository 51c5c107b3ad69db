// The file layer over the service table.
//
// Invariants: handle is -1 exactly when the file is closed; every failure sets
// DbStatus through StatusFail and leaves it otherwise untouched; a missing
// medium or device (ENOMEDIUM, ENXIO, ENODEV) is reported as drive not ready
// (10110) before anything else is looked at. Positions and lengths are 64-bit
// and never pass 2^31 - 1.
#include "engine/files/db_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/engine_state.h"
#include "engine/files/file_services.h"
#include "engine/status.h"

namespace {

enum class FileOp { create, open, close, remove, rename, size, read, write, commit, other };

FileServices& Svc() {
    return FileServicesActive();
}

bool IsDriveNotReady(int err) {
    return err == ENOMEDIUM || err == ENXIO || err == ENODEV;
}

// Records a failed call's errno: a missing medium raises the drive-not-ready
// flag that the check after every call turns into 10110.
void NoteErrno(int err) {
    if (IsDriveNotReady(err)) Engine().driveNotReady = true;
}

// The check made right after every system call: true (and 10110) when the
// drive is not ready.
bool DriveNotReadyCheck() {
    if (!Engine().driveNotReady) return false;
    Engine().driveNotReady = false;
    StatusFail(DbCode::driveNotReady);
    return true;
}

std::uint16_t MapErrno(FileOp op, int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            if (op == FileOp::create) return DbCode::pathNotFound;
            if (op == FileOp::open || op == FileOp::remove || op == FileOp::rename)
                return DbCode::fileNotFound;
            break;
        case EMFILE:
        case ENFILE:
            if (op == FileOp::create || op == FileOp::open) return DbCode::tooManyOpenFiles;
            break;
        case EXDEV:
            if (op == FileOp::rename) return DbCode::pathNotFound;
            break;
        case EEXIST:
            if (op == FileOp::create) return DbCode::fileExists;
            break;
        case EINVAL:
            if (op == FileOp::open) return DbCode::invalidAccessMode;
            break;
        case EISDIR:
            // A directory where a file is opened for writing: like any name
            // that leads to no regular file.
            if (op == FileOp::open) return DbCode::tableDamaged;
            break;
        case EBADF:
            if (op != FileOp::create && op != FileOp::open && op != FileOp::remove &&
                op != FileOp::rename)
                return DbCode::invalidHandle;
            break;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            if (op == FileOp::write || op == FileOp::commit) return DbCode::writeShort;
            break;
        default:
            break;
    }
    return DbCode::systemFailure;
}

// After a call that returned `failed`: the drive-not-ready check first, then
// the call's own outcome. Returns true when the call succeeded.
bool CallOutcome(FileOp op, bool failed, int err) {
    if (failed) NoteErrno(err);
    if (DriveNotReadyCheck()) return false;
    if (failed) {
        StatusFail(MapErrno(op, err));
        return false;
    }
    return true;
}

bool HandleValid(const DbFile& file) {
    if (file.handle >= 0) return true;
    StatusFail(DbCode::invalidHandle);
    return false;
}

std::string DirectoryOf(std::string_view path) {
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string_view LastComponent(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = x - 'a' + 'A';
        if (y >= 'a' && y <= 'z') y = y - 'a' + 'A';
        if (x != y) return false;
    }
    return true;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

std::string WithLastComponent(std::string_view path, std::string_view name) {
    auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(name);
    return std::string(path.substr(0, slash + 1)) + std::string(name);
}

bool EntryExists(const std::string& path) {
    struct stat info;
    if (Svc().stat(path.c_str(), &info) == 0) return true;
    NoteErrno(errno);
    return false;
}

// Finds the entry of `path` in its directory without regard to letter case;
// empty when there is none.
std::string FindEntry(std::string_view path) {
    std::string exact(path);
    if (EntryExists(exact)) return exact;
    std::string upper = WithLastComponent(path, UpperCase(LastComponent(path)));
    if (upper != exact && EntryExists(upper)) return upper;
    std::vector<std::string> names;
    std::string dir = DirectoryOf(path);
    if (Svc().listDirectory(dir.c_str(), names) != 0) {
        NoteErrno(errno);
        return {};
    }
    std::string_view want = LastComponent(path);
    for (const std::string& name : names)
        if (SameIgnoringCase(name, want)) return WithLastComponent(path, name);
    return {};
}

// Makes a directory entry durable: fsync of the directory. A file system that
// cannot sync directories (EINVAL) is accepted as it is.
bool DirectorySync(const std::string& dir) {
    int fd = Svc().open(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) return CallOutcome(FileOp::other, true, errno);
    int rc = Svc().fsync(fd);
    int err = errno;
    Svc().close(fd);
    if (rc != 0 && err == EINVAL) return true;
    return CallOutcome(FileOp::commit, rc != 0, err);
}

bool WithinLimit(std::int64_t offset, std::int64_t length) {
    return offset >= 0 && length >= 0 && offset + length <= kMaxFileOffset + 1;
}

// One positioned read at the file position; -1 on failure.
std::int64_t ReadOnce(DbFile& file, void* buffer, std::size_t count) {
    if (!HandleValid(file)) return -1;
    count = std::min<std::size_t>(count, 65535);
    if (file.position > kMaxFileOffset)
        count = 0;
    else
        count = std::size_t(std::min<std::int64_t>(count, kMaxFileOffset + 1 - file.position));
    ssize_t n = count == 0 ? 0 : Svc().pread(file.handle, buffer, count, off_t(file.position));
    if (!CallOutcome(FileOp::read, n < 0, errno)) return -1;
    file.position += n;
    return n;
}

bool ReadExactly(DbFile& file, void* buffer, std::size_t count) {
    std::int64_t n = ReadOnce(file, buffer, count);
    if (n < 0) return false;
    if (std::size_t(n) < count) {
        StatusFail(DbCode::readShort);
        return false;
    }
    return true;
}

bool WriteOnce(DbFile& file, const void* buffer, std::size_t count) {
    if (!HandleValid(file)) return false;
    if (count == 0) {
        int rc = Svc().truncate(file.handle, off_t(file.position));
        return CallOutcome(FileOp::write, rc != 0, errno);
    }
    if (!WithinLimit(file.position, std::int64_t(count))) {
        StatusFail(DbCode::writeShort);
        return false;
    }
    ssize_t n = Svc().pwrite(file.handle, buffer, count, off_t(file.position));
    if (!CallOutcome(FileOp::write, n < 0, errno)) return false;
    file.position += n;
    if (std::size_t(n) < count) {
        StatusFail(DbCode::writeShort);
        return false;
    }
    return true;
}

// The engine's files are regular files: anything else a name may lead to (a
// FIFO, a device, a link to one) would block, never end or lose what is
// written, so it is refused like a damaged table (10190) and closed again.
// The descriptor was opened without blocking, so that a FIFO never waits for
// a writer; on a regular file that flag changes nothing.
bool RegularFile(int fd) {
    struct stat info;
    int rc = Svc().fstat(fd, &info);
    int err = errno;
    bool regular = rc == 0 && S_ISREG(info.st_mode);
    if (regular) return true;
    Svc().close(fd);
    if (rc != 0) return CallOutcome(FileOp::other, true, err);
    StatusFail(DbCode::tableDamaged);
    return false;
}

}  // namespace

void FileInit(DbFile& file, std::string_view name) {
    file.path = std::string(name.substr(0, std::min(name.size(), kMaxPathLength)));
    file.handle = -1;
    file.position = 0;
}

std::string FileResolveName(std::string_view path, bool upperCaseNew) {
    std::string found = FindEntry(path);
    if (!found.empty()) return found;
    if (upperCaseNew) return WithLastComponent(path, UpperCase(LastComponent(path)));
    return std::string(path);
}

bool FileExists(std::string_view name) {
    std::string cut(name.substr(0, std::min(name.size(), kMaxPathLength)));
    std::string found = FindEntry(cut);
    if (DriveNotReadyCheck()) return false;
    return !found.empty();
}

namespace {

void CreateWith(DbFile& file, const std::string& target, int flags) {
    int fd = Svc().open(target.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | flags, 0644);
    if (!CallOutcome(FileOp::create, fd < 0, errno)) return;
    if (!RegularFile(fd)) {
        // An exclusive create made the file itself: it goes again.
        if ((flags & O_EXCL) != 0) Svc().unlink(target.c_str());
        return;
    }
    file.handle = fd;
    file.position = 0;
    DirectorySync(DirectoryOf(target));
}

}  // namespace

void FileCreate(DbFile& file) {
    CreateWith(file, FileResolveName(file.path, true), O_TRUNC);
}

// The name is looked up without regard to letter case first; O_EXCL then
// refuses an entry of the exact name that appeared since, atomically.
void FileCreateNew(DbFile& file) {
    std::string existing = FindEntry(file.path);
    if (DriveNotReadyCheck()) return;
    if (!existing.empty()) {
        StatusFail(DbCode::fileExists);
        return;
    }
    CreateWith(file, WithLastComponent(file.path, UpperCase(LastComponent(file.path))), O_EXCL);
}

namespace {

void OpenWith(DbFile& file, int flags) {
    std::string target = FileResolveName(file.path, false);
    int fd = Svc().open(target.c_str(), flags | O_NONBLOCK, 0);
    if (!CallOutcome(FileOp::open, fd < 0, errno)) return;
    if (!RegularFile(fd)) return;
    file.handle = fd;
    file.position = 0;
}

// flock with LOCK_NB: true when granted (or when the file system has no
// advisory locks), false and 9905 when another process holds a conflicting one.
bool LockWith(DbFile& file, int operation) {
    if (!HandleValid(file)) return false;
    int rc = Svc().flock(file.handle, operation | LOCK_NB);
    int err = errno;
    if (rc == 0) return true;
    if (err == EWOULDBLOCK) {
        StatusFail(DbCode::tableInUseElsewhere);
        return false;
    }
    // A file system without advisory locks: the table opens unlocked.
    if (err == ENOLCK || err == EINVAL || err == EOPNOTSUPP) return true;
    return CallOutcome(FileOp::other, true, err);
}

}  // namespace

void FileOpen(DbFile& file) {
    OpenWith(file, O_RDWR);
}

void FileOpenReadOnly(DbFile& file) {
    OpenWith(file, O_RDONLY);
}

void FileClose(DbFile& file) {
    if (!HandleValid(file)) return;
    int rc = Svc().close(file.handle);
    int err = errno;
    // Linux releases the descriptor even when close reports an error; keeping
    // the number would let a later close hit another file.
    if (rc == 0 || err != EBADF) file.handle = -1;
    CallOutcome(FileOp::close, rc != 0, err);
}

void FileAbandon(DbFile& file) {
    if (file.handle < 0) return;
    Svc().close(file.handle);
    file.handle = -1;
}

void FileDelete(DbFile& file) {
    std::string target = FileResolveName(file.path, false);
    int rc = Svc().unlink(target.c_str());
    if (!CallOutcome(FileOp::remove, rc != 0, errno)) return;
    DirectorySync(DirectoryOf(target));
}

void FileRename(DbFile& file, std::string_view newName) {
    std::string from = FileResolveName(file.path, false);
    std::string cut(newName.substr(0, std::min(newName.size(), kMaxPathLength)));
    std::string existing = FindEntry(cut);
    if (DriveNotReadyCheck()) return;
    if (!existing.empty()) {
        StatusFail(DbCode::systemFailure);
        return;
    }
    std::string to = WithLastComponent(cut, UpperCase(LastComponent(cut)));
    int rc = Svc().renameNoReplace(from.c_str(), to.c_str());
    if (!CallOutcome(FileOp::rename, rc != 0, errno)) return;
    std::string fromDir = DirectoryOf(from), toDir = DirectoryOf(to);
    if (!DirectorySync(toDir)) return;
    if (fromDir != toDir) DirectorySync(fromDir);
}

std::int64_t FileSize(DbFile& file) {
    if (!HandleValid(file)) return 0;
    off_t n = Svc().length(file.handle);
    if (!CallOutcome(FileOp::size, n < 0, errno)) return 0;
    file.position = n;
    return n;
}

void FileSeek(DbFile& file, std::int64_t offset) {
    if (!HandleValid(file)) return;
    file.position = offset;
}

std::size_t FileRead(DbFile& file, void* buffer, std::size_t count) {
    std::int64_t n = ReadOnce(file, buffer, count);
    return n < 0 ? 0 : std::size_t(n);
}

void FileReadExact(DbFile& file, void* buffer, std::size_t count) {
    ReadExactly(file, buffer, count);
}

void FileWrite(DbFile& file, const void* buffer, std::size_t count) {
    WriteOnce(file, buffer, count);
}

void FileReadAt(DbFile& file, std::int64_t offset, std::size_t length, void* buffer) {
    if (!HandleValid(file)) return;
    if (!WithinLimit(offset, std::int64_t(length))) {
        StatusFail(DbCode::readShort);
        return;
    }
    FileSeek(file, offset);
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (length > kTransferChunk) {
        if (!ReadExactly(file, p, kTransferChunk)) return;
        p += kTransferChunk;
        length -= kTransferChunk;
    }
    ReadExactly(file, p, length);
}

void FileWriteAt(DbFile& file, std::int64_t offset, std::size_t length, const void* buffer) {
    if (!HandleValid(file)) return;
    if (!WithinLimit(offset, std::int64_t(length))) {
        StatusFail(DbCode::writeShort);
        return;
    }
    FileSeek(file, offset);
    auto* p = static_cast<const std::uint8_t*>(buffer);
    while (length > kTransferChunk) {
        if (!WriteOnce(file, p, kTransferChunk)) return;
        p += kTransferChunk;
        length -= kTransferChunk;
    }
    WriteOnce(file, p, length);
}

void FileWriteZeros(DbFile& file, std::int64_t offset, std::int64_t length) {
    if (!HandleValid(file)) return;
    if (!WithinLimit(offset, length)) {
        StatusFail(DbCode::writeShort);
        return;
    }
    if (length == 0) return;  // a zero-length write would truncate
    static const std::uint8_t zeros[kZeroBlock] = {};
    FileSeek(file, offset);
    while (length > std::int64_t(kZeroBlock)) {
        if (!WriteOnce(file, zeros, kZeroBlock)) return;
        length -= kZeroBlock;
    }
    WriteOnce(file, zeros, std::size_t(length));
}

bool FileCommit(DbFile& file) {
    if (!HandleValid(file)) return false;
    // fdatasync carries the data and the file size, which is all a commit
    // needs; fsync only where the file cannot be synced that way.
    int rc = Svc().fdatasync(file.handle);
    if (rc != 0 && errno == EINVAL) rc = Svc().fsync(file.handle);
    int err = errno;
    if (rc != 0) {
        NoteErrno(err);
        if (DriveNotReadyCheck()) return false;
        StatusFail(MapErrno(FileOp::commit, err));
        return false;
    }
    return true;
}

bool FileLock(DbFile& file) {
    return LockWith(file, LOCK_EX);
}

bool FileLockShared(DbFile& file) {
    return LockWith(file, LOCK_SH);
}

void FileUnlock(DbFile& file) {
    if (file.handle >= 0) Svc().flock(file.handle, LOCK_UN);
}
