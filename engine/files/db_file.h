// The engine's file layer: every disk access of the engine goes through it.
//
// Invariants and protocol:
// - handle is -1 exactly when the file is closed; a failed close keeps it.
// - Only regular files are ever opened or created (10190 for anything else).
// - path is the name given to FileInit cut to 64 characters; names are looked
//   up in their directory without regard to letter case, and files the engine
//   creates get an upper-case name (SONG.DAT) unless one exists in another case.
// - An operation that fails sets ok := false and a code in DbStatus; success
//   leaves DbStatus untouched. The layer never resets the status.
// - Reads and writes are positioned: `position` is the layer's own file
//   position, used by FileRead/FileWrite and moved by FileSeek and FileSize.
//   Transfers go in chunks of at most 65520 bytes; zero filling in 1024-byte
//   blocks. A write of 0 bytes truncates the file at the position.
// - Offsets are 64-bit; nothing is read or written beyond 2^31 - 1 bytes
//   (writes: 10075, reads: 10070).
// - FileCommit makes data and size durable (fdatasync); creating, renaming
//   and deleting also sync the directory, so that the entry itself is durable.
//   A failed commit is a failure (10075 for a full disk or quota, else 10140).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxPathLength = 64;
inline constexpr std::size_t kTransferChunk = 65520;
inline constexpr std::size_t kZeroBlock = 1024;
inline constexpr std::int64_t kMaxFileOffset = 0x7fffffff;

struct DbFile {
    int handle = -1;
    std::string path;
    std::int64_t position = 0;
};

// path := the first 64 characters of name; handle := -1. No system call.
void FileInit(DbFile& file, std::string_view name);

// True when the name (case-insensitively) names an existing file. A missing
// file leaves DbStatus untouched.
bool FileExists(std::string_view name);

// Creates the file, or truncates the existing file of that name in any case.
void FileCreate(DbFile& file);
// Opens an existing file for reading and writing.
void FileOpen(DbFile& file);
// Opens an existing file for reading only: a write through the handle fails
// (9904) and changes nothing.
void FileOpenReadOnly(DbFile& file);
// The three open without blocking and refuse (10190, nothing left open) a
// name that leads to anything but a regular file, such as a FIFO or a device.
void FileClose(DbFile& file);
// Closes the handle without reporting anything (program end, failure paths).
void FileAbandon(DbFile& file);
void FileDelete(DbFile& file);
// Renames the file to newName (cut to 64 characters); never replaces an
// existing file of that name in any letter case (10140 then).
void FileRename(DbFile& file, std::string_view newName);

// Moves the position to the end and returns it.
std::int64_t FileSize(DbFile& file);
void FileSeek(DbFile& file, std::int64_t offset);
// One read at the position, at most 65535 bytes; returns the bytes read.
std::size_t FileRead(DbFile& file, void* buffer, std::size_t count);
// FileRead that fails with 10070 when fewer than count bytes arrive.
void FileReadExact(DbFile& file, void* buffer, std::size_t count);
// One write at the position; 10075 when fewer bytes were written. count 0
// truncates the file at the position.
void FileWrite(DbFile& file, const void* buffer, std::size_t count);

// Seek, then reads (writes) in 65520-byte chunks; stops at the first failure.
void FileReadAt(DbFile& file, std::int64_t offset, std::size_t length, void* buffer);
void FileWriteAt(DbFile& file, std::int64_t offset, std::size_t length, const void* buffer);
// Seek, then writes of a 1024-byte block of zeros and one of the rest.
void FileWriteZeros(DbFile& file, std::int64_t offset, std::int64_t length);

// Forces the file's data and size to disk. Returns true when it succeeded;
// the file always stays open and keeps its position.
bool FileCommit(DbFile& file);

// Advisory exclusive lock of another program: false and 9905 when another
// process holds it.
bool FileLock(DbFile& file);
// Advisory shared lock of a reader: any number of readers hold it together,
// never beside an exclusive lock (false and 9905 on either side).
bool FileLockShared(DbFile& file);
void FileUnlock(DbFile& file);

// The name a file of the given path has on disk: an existing entry matched
// without regard to letter case, else the path with an upper-cased last
// component (upperCaseNew) or unchanged. Exposed for the name tests.
std::string FileResolveName(std::string_view path, bool upperCaseNew);
