// The undo journal of a journaled table.
//
// Layout: byte 0 is a filler (written as 0); entries follow from byte 1. A
// journal of exactly 1 byte is clean. HeaderImageEntry (34 bytes): tag 1000,
// file number, 26-byte header image, successor. PageImageEntry: item count n
// (1..62, the tag), key number, high half of the leftmost child, the items in
// disk form, page number, the whole leftmost child.
//
// Protocol: entries are appended to memory and written, in one piece, by the
// next JournalCommit, which then makes them durable; nothing they protect is
// written before that commit (write-ahead). JournalTruncate, after every
// change has been written and committed, is an operation's commit point.
// JournalRollBack replays the entries on disk and then those not yet written,
// commits the restored files and only then truncates. The first header entry
// of a file restores its header; later ones for the same file only write
// their successor back into the slot they name (relinking), so that any
// prefix of the entries restores the state the operation started from. The table's
// journalState says, without asking the disk, whether the journal is clean;
// JournalPrepare makes it clean before an operation's first entry.
#pragma once

#include <cstdint>

#include "engine/tables/db_table.h"

inline constexpr std::uint16_t kHeaderEntryTag = 1000;
inline constexpr int kHeaderEntrySize = 34;
inline constexpr std::int32_t kNoSuccessor = -2;

// Makes sure the journal is clean before an operation appends its first entry:
// truncates it or rolls it back when an earlier step left it otherwise.
// Returns DbStatus.ok.
bool JournalPrepare(DbTable& table);

// Appends a HeaderImageEntry for file f (0 data file, k key k). The first one
// of an operation for a file also becomes that file's journaled image.
void JournalHeader(DbTable& table, int file, const HeaderImage& image, std::int32_t successor);
// Appends a HeaderImageEntry and nothing else (relinking entries).
void JournalHeaderAppend(DbTable& table, int file, const HeaderImage& image,
                         std::int32_t successor);

// Appends a PageImageEntry for the page held by a cache buffer (memory form)
// and sets the journaled mark of its cache node.
void JournalPage(DbTable& table, std::uint8_t* buffer);

// Writes the pending entries and commits the journal. Returns DbStatus.ok.
// Inside a unit the bytes written are also kept in the unit's journal copy.
bool JournalCommit(DbTable& table, bool keepPosition);

// Truncates the journal to 1 byte and commits it: the commit point.
void JournalTruncate(DbTable& table);

// Forgets the entries of an operation none of whose bytes was written to
// the journal file: the journal is clean again without any file access.
void JournalDiscard(DbTable& table);

// True when the journal file is exactly 1 byte long (checked at open).
bool JournalIsClean(DbTable& table);

// Replays the journal and truncates it. Every entry is read and checked
// before the first is replayed, so a damaged journal (10180, or 10190 for a
// slot or page out of range) changes no file; a replay that fails on the way
// fails with 10180. The journal is then left as it is for a later attempt.
void JournalRollBack(DbTable& table);
