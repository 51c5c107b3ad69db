// The in-memory form of an open table and of each of its file sections.
//
// Invariants of an open table: magic == kTableMagic; descriptors has
// keyCount + 1 elements (0 the data file, k key k) holding the headers as
// they will be written; rowCount is at least every key's highest page
// number; every key's column is the sum of the page lengths of the keys
// before it. The table is in OpenTableList from TableOpen to TableClose.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/files/db_file.h"
#include "engine/index/search_path.h"

inline constexpr std::uint32_t kTableMagic = 0x11195851;
inline constexpr int kMaxKeys = 5;
inline constexpr int kMaxKeyLength = 100;
inline constexpr int kMinRecordLength = 21;
inline constexpr int kDataHeaderSize = 21;
inline constexpr int kKeyHeaderSize = 26;

using RecordNumber = std::int32_t;
using KeyNumber = int;

// A header's before-image as the journal holds it: the 26-byte key header, or
// the 21-byte data header followed by 5 zero bytes.
using HeaderImage = std::array<std::uint8_t, kKeyHeaderSize>;

struct KeyDescriptor {
    std::int32_t entryCount = 0;     // keys: entries in the index
    std::int32_t freeHead = -1;      // first free slot, -1 when none
    std::int32_t freeCount = 0;      // slots on the free chain
    std::int32_t highestSlot = 0;    // highest record number / highest page number
    std::int32_t slotLength = 0;     // record length L / page length P
    std::int32_t rootPage = 0;       // keys: root of the B-tree, 0 when empty
    bool duplicatesAllowed = false;  // keys
    bool headerChanged = false;      // the header in memory differs from disk
    bool lastSlotFromFreeChain = false;
    std::uint8_t keyLength = 0;  // keys: 1 to 100
    std::int32_t column = 0;     // keys: offset of the key's column in a row
    SearchPath searchPath;       // keys: the current position

    // Journal bookkeeping of the current operation (journaled tables): set
    // when a HeaderImageEntry for this section has been appended, with the
    // before-image it carried; cleared when the journal becomes clean.
    bool headerJournaled = false;
    HeaderImage journaledImage{};
};

// The journal's condition as the table knows it without asking the disk.
enum class JournalState : std::uint8_t {
    clean,          // exactly 1 byte long
    recording,      // an operation has appended entries
    needsTruncate,  // an operation completed but the truncation failed
    needsRollback,  // a rollback failed; the entries must be replayed
};

struct DbTable {
    std::uint32_t magic = 0;
    DbFile dataFile;
    DbFile indexFile;
    DbFile journalFile;
    std::uint8_t keyCount = 0;
    std::int32_t rowWidth = 0;
    std::int32_t rowCount = 0;
    std::vector<KeyDescriptor> descriptors;
    bool inUseMarked = false;
    bool journaled = false;

    // Journal entries appended since the last commit, written in one piece
    // by the next commit of the journal (or read back by a rollback).
    std::vector<std::uint8_t> journalPending;
    JournalState journalState = JournalState::clean;
    bool locked = false;  // the data file's advisory lock is held
};

// Key-creation parameters, as TableCreate takes them.
struct KeyDescription {
    std::uint8_t keyLength = 0;
    std::uint8_t duplicatesAllowed = 0;
};
