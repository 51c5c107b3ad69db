// Units of several changes of one journaled table (see table_unit.h).
//
// Invariants while a unit is active:
// - The journal file is as UnitBegin found it (1 byte) until the unit's
//   first journal commit; from then on it holds, durably, the before-image
//   of every page and header that has reached the index or data file, and
//   journalCopy holds the same bytes.
// - Nothing of the unit reaches the data file before the commit; the index
//   file gets, before the commit, only pages whose before-image is durable
//   (or that no key used when the unit began) and zero-filled rows beyond
//   every page in use.
// - Headers are journaled once per unit with the images of descriptorsBefore,
//   so every later entry of the same file only relinks.
// The commit writes in this order: journal (committed), index pages, links
// and key headers (committed), record slots and the data header
// (committed), truncation of the journal (committed). A rollback restores
// rewritten records before it replays the journal, so that a crash during
// the rollback still finds the journal that finishes it.
#include "engine/tables/table_unit.h"

#include <algorithm>

#include "engine/files/db_file.h"
#include "engine/guard.h"
#include "engine/index/page_cache.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/slot_allocator.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_lifecycle.h"

namespace {

// Ends the unit, keeping the record of its failure.
void UnitClose(DbTable& table) {
    const UnitFailure failure = table.unit.failure;
    table.unit = UnitState{};
    table.unit.failure = failure;
}

// Headers in memory as UnitBegin found them: the journal restored those it
// held and the others never reached the disk.
void RestoreDescriptors(DbTable& table) {
    const std::vector<KeyDescriptor>& before = table.unit.descriptorsBefore;
    for (std::size_t i = 0; i < table.descriptors.size() && i < before.size(); ++i) {
        KeyDescriptor& d = table.descriptors[i];
        const KeyDescriptor& b = before[i];
        d.entryCount = b.entryCount;
        d.freeHead = b.freeHead;
        d.freeCount = b.freeCount;
        d.highestSlot = b.highestSlot;
        d.rootPage = b.rootPage;
        d.duplicatesAllowed = b.duplicatesAllowed;
        d.headerChanged = false;
        d.lastSlotFromFreeChain = false;
        d.headerJournaled = false;
        d.searchPath = SearchPath{};
    }
}

// Takes the table back to the state UnitBegin found. DbStatus is ok when it
// is there; otherwise it holds the failure of the rollback, and a journal
// that could not be replayed is left for the next attempt.
void RollBack(DbTable& table) {
    UnitState& u = table.unit;
    const bool wasFailed = u.failed;
    u.failed = true;  // the replay writes to the files, not to the unit
    StatusReset();
    if (u.slotsWritten) {
        for (const auto& [number, bytes] : u.formerContents) {
            FileWriteAt(table.dataFile, SlotOffset(table, 0, number), bytes.size(), bytes.data());
            if (!DbStatus.ok) break;
        }
        if (DbStatus.ok && !u.formerContents.empty()) FileCommit(table.dataFile);
    }
    const DbStatusRecord records = DbStatus;
    if (u.journalWritten) {
        JournalRollBack(table);
    } else {
        DropTablePages(table);
        JournalDiscard(table);
    }
    if (DbStatus.ok && !records.ok) DbStatus = records;
    RestoreDescriptors(table);
    ClearJournalMarks(table);
    u.pendingSlots.clear();
    u.taken.clear();
    u.freed.clear();
    u.pagesJournaled.clear();
    u.formerContents.clear();
    u.journalCopy.clear();
    u.journalWritten = u.dataChanged = u.indexChanged = u.slotsWritten = false;
    u.failed = wasFailed;
}

// The commit's writes in their order; returns DbStatus.ok.
bool CommitWrites(DbTable& table) {
    UnitState& u = table.unit;
    if (!table.journalPending.empty() && !JournalCommit(table, true)) return false;
    ClearJournalMarks(table);
    if (u.indexChanged) {
        for (const auto& [slot, bytes] : u.pendingSlots) {
            if (slot.first == 0) continue;
            FileWriteAt(table.indexFile, SlotOffset(table, slot.first, slot.second), bytes.size(),
                        bytes.data());
            if (!DbStatus.ok) return false;
        }
        FlushTable(table, false);
        if (!DbStatus.ok || !FileCommit(table.indexFile)) return false;
    }
    if (u.dataChanged) {
        u.slotsWritten = true;
        for (const auto& [slot, bytes] : u.pendingSlots) {
            if (slot.first != 0) continue;
            FileWriteAt(table.dataFile, SlotOffset(table, 0, slot.second), bytes.size(),
                        bytes.data());
            if (!DbStatus.ok) return false;
        }
        KeyDescriptor& data = table.descriptors[0];
        if (data.headerChanged) {
            DataHeaderWrite(table);
            if (!DbStatus.ok) return false;
            data.headerChanged = false;
        }
        if (!FileCommit(table.dataFile)) return false;
    }
    if (table.journalState == JournalState::recording) JournalTruncate(table);
    return DbStatus.ok;
}

// A failed commit: the journal is made to hold the unit again if its
// truncation may have happened, then everything is rolled back.
void CommitFailed(DbTable& table) {
    UnitState& u = table.unit;
    const std::uint16_t cause = DbStatus.code;
    u.failed = true;
    if (table.journalState == JournalState::needsTruncate) {
        // The truncation, or only its commit, failed: the journal file may
        // already be empty. Its entries are written again and committed, so
        // that a crash during the rollback still finds them.
        StatusReset();
        FileWriteAt(table.journalFile, 1, u.journalCopy.size(), u.journalCopy.data());
        if (DbStatus.ok) FileCommit(table.journalFile);
        if (!DbStatus.ok) {
            // The unit's changes are all committed; only the journal's state
            // is unknown, and the next change or open settles it.
            u.failure = {0, UnitStep::commit, 0, DbStatus.code, cause};
            return;
        }
        table.journalState = JournalState::recording;
    }
    RollBack(table);
    if (DbStatus.ok) StatusFail(DbCode::unitRolledBack);
    u.failure = {0, UnitStep::commit, 0, DbStatus.code, cause};
}

}  // namespace

void UnitBegin(DbTable* table) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    DbTable& t = *table;
    if (!t.journaled) {
        StatusFail(DbCode::unitNeedsJournal);
        return;
    }
    if (t.unit.open) {
        StatusFail(DbCode::unitAlreadyOpen);
        return;
    }
    if (!JournalPrepare(t)) return;
    t.unit = UnitState{};
    t.unit.open = true;
    t.unit.descriptorsBefore = t.descriptors;
}

void UnitCommit(DbTable* table) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    DbTable& t = *table;
    UnitState& u = t.unit;
    if (!u.open) {
        StatusFail(DbCode::unitNotOpen);
        return;
    }
    if (u.failed) {
        const std::uint16_t code = u.failure.code;
        UnitClose(t);
        StatusFail(code);
        return;
    }
    if (!CommitWrites(t)) CommitFailed(t);
    const DbStatusRecord result = DbStatus;
    UnitClose(t);
    DbStatus = result;
}

void UnitCancel(DbTable* table) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    if (!table->unit.open) {
        StatusFail(DbCode::unitNotOpen);
        return;
    }
    UnitCancelInternal(*table);
}

void UnitCancelInternal(DbTable& table) {
    if (!table.unit.failed) RollBack(table);
    const DbStatusRecord result = DbStatus;
    UnitClose(table);
    DbStatus = result;
}

UnitFailure UnitFailureGet(DbTable* table) {
    EngineGuard guard(table);
    if (!guard.passed()) return {};
    return table->unit.failure;
}

bool UnitChangeStart(DbTable& table, UnitStep step, int key) {
    UnitState& u = table.unit;
    if (!u.open) return true;
    ++u.operations;
    u.currentStep = step;
    u.currentKey = key;
    if (!u.failed) return true;
    StatusFail(DbCode::unitFailedEarlier);
    return false;
}

void UnitChangeEnd(DbTable& table, std::uint16_t rolledBackCode) {
    if (!UnitActive(table) || DbStatus.ok) return;
    UnitState& u = table.unit;
    const std::uint16_t cause = DbStatus.code;
    u.failed = true;
    RollBack(table);
    if (DbStatus.ok) StatusFail(rolledBackCode != 0 ? rolledBackCode : cause);
    u.failure = {u.operations, u.currentStep, u.currentKey, DbStatus.code, cause};
}

void UnitGuardRefused(DbTable* table, UnitStep step, int key) {
    if (DbStatus.code != DbCode::badKeyNumber || !TableIsOpen(table) || !UnitActive(*table)) return;
    UnitChangeStart(*table, step, key);
    UnitChangeEnd(*table, 0);
}

HeaderImage UnitHeaderBefore(const DbTable& table, int file) {
    HeaderImage image{};
    const KeyDescriptor& d = table.unit.descriptorsBefore[std::size_t(file)];
    if (file == 0) {
        const DataHeaderBytes b = DataHeaderEncode(d, table.keyCount);
        std::copy(b.begin(), b.end(), image.begin());
    } else {
        image = KeyHeaderEncode(d);
    }
    return image;
}

bool UnitSlotRead(DbTable& table, int file, std::int32_t slot, std::size_t length,
                  std::uint8_t* out) {
    const auto it = table.unit.pendingSlots.find({file, slot});
    const std::vector<std::uint8_t>* pending =
        it == table.unit.pendingSlots.end() ? nullptr : &it->second;
    if (!pending || pending->size() < length) {
        DbFile& f = file == 0 ? table.dataFile : table.indexFile;
        FileReadAt(f, SlotOffset(table, file, slot), length, out);
        if (!DbStatus.ok) return false;
    }
    if (pending) std::copy_n(pending->begin(), std::min(length, pending->size()), out);
    return true;
}

void UnitSlotWrite(DbTable& table, int file, std::int32_t slot, const std::uint8_t* bytes,
                   std::size_t length) {
    std::vector<std::uint8_t>& pending = table.unit.pendingSlots[{file, slot}];
    if (pending.size() < length) pending.resize(length);
    std::copy_n(bytes, length, pending.begin());
}
