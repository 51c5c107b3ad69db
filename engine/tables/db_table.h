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
#include <map>
#include <set>
#include <utility>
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

// The change operations a unit is made of, and its commit.
enum class UnitStep : std::uint8_t {
    none,
    recordAdd,
    recordPut,
    recordDelete,
    keyAdd,
    keyDelete,
    commit,
};

// Why a unit failed: its failing change (1-based, in the order of the calls;
// 0 for the commit), the key of a key change, the code that change reported
// and the failure that made the unit roll back (a refused entry, or the
// file layer's code behind a rolled-back code).
struct UnitFailure {
    int operation = 0;
    UnitStep step = UnitStep::none;
    int key = 0;
    std::uint16_t code = 0;
    std::uint16_t cause = 0;
};

// A slot of one of the table's files: (0, record) or (key, page).
using SlotId = std::pair<int, std::int32_t>;

// A unit open on the table (table_unit.h): what it has changed and not yet
// written, and what its rollback needs. Empty while no unit is open.
struct UnitState {
    bool open = false;                      // from UnitBegin to UnitCommit or UnitCancel
    bool failed = false;                    // rolled back; changes are refused until it is ended
    int operations = 0;                     // change operations called in the unit
    UnitStep currentStep = UnitStep::none;  // the change being made
    int currentKey = 0;
    UnitFailure failure;  // kept until the next UnitBegin

    // The descriptors as the unit found them: the before-images of headers.
    std::vector<KeyDescriptor> descriptorsBefore;
    // Bytes to write from the start of a slot at the commit: whole records
    // and free-chain links of records and pages.
    std::map<SlotId, std::vector<std::uint8_t>> pendingSlots;
    std::set<SlotId> taken;           // slots the unit took (new or from a chain)
    std::set<SlotId> freed;           // slots the unit gave back to a chain
    std::set<SlotId> pagesJournaled;  // (key, page) with a before-image in the journal
    // Contents of rewritten records as the unit found them, written back by
    // a rollback that follows the record writes of the commit.
    std::map<std::int32_t, std::vector<std::uint8_t>> formerContents;
    // Every entry the unit has written to the journal file, in order.
    std::vector<std::uint8_t> journalCopy;
    bool journalWritten = false;  // bytes of the unit may be in the journal file
    bool dataChanged = false;     // the commit writes and commits the data file
    bool indexChanged = false;    // ... the index file
    bool slotsWritten = false;    // the commit has begun writing record slots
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
    UnitState unit;
};

// True while the table's changes belong to a unit that has not failed.
inline bool UnitActive(const DbTable& table) {
    return table.unit.open && !table.unit.failed;
}

// Key-creation parameters, as TableCreate takes them.
struct KeyDescription {
    std::uint8_t keyLength = 0;
    std::uint8_t duplicatesAllowed = 0;
};
