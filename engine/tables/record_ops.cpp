// Record operations.
//
// Protocol on a journaled table (RecordAdd, RecordDelete): the journal is made
// clean, the data header's before-image is appended and the journal committed;
// only then are the record slot and the header written; the data file is
// committed and the journal truncated (the commit point). Any failure rolls
// the table back (10001, 10002). RecordDelete journals, in front of that, the
// first 4 bytes of the record it frees, so that a rollback gives the record
// back whole (a status of -2 cannot be carried and is not journaled).
// Nothing of the slot is written when the journal commit failed.
//
// On a table without journal the in-use byte is set and committed before the
// first change; the header stays in memory until flush or close.
//
// Inside a unit (table_unit.h) the operations only collect: the data
// header's before-image is journaled once per unit, record slots and links
// become pending slots of the unit, and nothing is written or committed
// until the unit's commit. RecordDelete journals a record's status only for
// a record that existed before the unit; RecordPut keeps the former
// contents of such a record for the rollback of a failed commit.
#include "engine/tables/record_ops.h"

#include <algorithm>
#include <vector>

#include "engine/files/db_file.h"
#include "engine/guard.h"
#include "engine/index/index_page.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/slot_allocator.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_unit.h"

namespace {

bool BufferFits(const DbTable& table, std::size_t size) {
    if (std::size_t(table.descriptors[0].slotLength) <= size) return true;
    StatusFail(DbCode::tableDamaged);
    return false;
}

// Settles a journaled operation: truncation on success, else rollback.
void Complete(DbTable& table, std::uint16_t rolledBackCode) {
    if (DbStatus.ok) {
        JournalTruncate(table);
        return;
    }
    JournalRollBack(table);
    if (DbStatus.ok) StatusFail(rolledBackCode);
}

void AddInUnit(DbTable& t, RecordNumber& number, std::span<const std::uint8_t> buffer) {
    if (!UnitChangeStart(t, UnitStep::recordAdd, 0)) return;
    std::uint16_t rolledBack = 0;
    if (BufferFits(t, buffer.size()) && TableMarkInUse(t)) {
        rolledBack = DbCode::addRolledBack;
        KeyDescriptor& d = t.descriptors[0];
        const bool firstEntry = !d.headerJournaled;
        const std::int32_t slot = SlotAllocate(t, 0);
        if (DbStatus.ok && firstEntry)
            JournalHeader(t, 0, UnitHeaderBefore(t, 0),
                          d.lastSlotFromFreeChain ? d.freeHead : kNoSuccessor);
        if (DbStatus.ok) {
            UnitSlotWrite(t, 0, slot, buffer.data(), std::size_t(d.slotLength));
            t.unit.dataChanged = true;
            number = slot;
        }
    }
    UnitChangeEnd(t, rolledBack);
}

void DeleteInUnit(DbTable& t, RecordNumber number) {
    if (!UnitChangeStart(t, UnitStep::recordDelete, 0)) return;
    std::uint16_t rolledBack = 0;
    KeyDescriptor& d = t.descriptors[0];
    if (number < 1 || number > d.highestSlot) {
        StatusFail(DbCode::deleteRecordZero);
    } else if (TableMarkInUse(t)) {
        rolledBack = DbCode::deleteRolledBack;
        if (!d.headerJournaled) JournalHeader(t, 0, UnitHeaderBefore(t, 0), kNoSuccessor);
        if (DbStatus.ok && !t.unit.taken.count({0, number})) {
            // The relinking entry that gives the record its status back.
            std::uint8_t status[4];
            if (UnitSlotRead(t, 0, number, 4, status)) {
                const std::int32_t value = index_page::GetI32(status);
                if (value != kNoSuccessor) {
                    HeaderImage restore = UnitHeaderBefore(t, 0);
                    index_page::PutI32(restore.data(), number);
                    JournalHeaderAppend(t, 0, restore, value);
                }
            }
        }
        if (DbStatus.ok) {
            SlotFree(t, number, 0);
            t.unit.dataChanged = true;
        }
    }
    UnitChangeEnd(t, rolledBack);
}

void PutInUnit(DbTable& t, RecordNumber number, std::span<const std::uint8_t> buffer) {
    if (!UnitChangeStart(t, UnitStep::recordPut, 0)) return;
    const std::size_t length = std::size_t(t.descriptors[0].slotLength);
    if (BufferFits(t, buffer.size()) && (number < 1 || number > t.descriptors[0].highestSlot)) {
        StatusFail(DbCode::putRecordZero);
    } else if (DbStatus.ok) {
        UnitState& u = t.unit;
        if (!u.taken.count({0, number}) && !u.formerContents.count(number)) {
            std::vector<std::uint8_t> former(length);
            FileReadAt(t.dataFile, SlotOffset(t, 0, number), length, former.data());
            if (DbStatus.ok) u.formerContents.emplace(number, std::move(former));
        }
        if (DbStatus.ok) {
            UnitSlotWrite(t, 0, number, buffer.data(), length);
            u.dataChanged = true;
        }
    }
    UnitChangeEnd(t, 0);
}

}  // namespace

void RecordAdd(DbTable* table, RecordNumber& number, std::span<const std::uint8_t> buffer) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    DbTable& t = *table;
    if (t.unit.open) return AddInUnit(t, number, buffer);
    if (!BufferFits(t, buffer.size())) return;
    if (t.journaled && !JournalPrepare(t)) return;
    KeyDescriptor& d = t.descriptors[0];
    const std::int32_t length = d.slotLength;

    bool allocated = false;
    bool fromChain = false;
    std::int32_t rememberedHead = d.freeHead;
    if (TableMarkInUse(t)) {
        HeaderImage before{};
        if (t.journaled) before = HeaderImageTake(t, 0);
        std::int32_t slot = SlotAllocate(t, 0);
        if (DbStatus.ok) {
            allocated = true;
            fromChain = d.lastSlotFromFreeChain;
            number = slot;
            bool journalSafe = true;
            if (t.journaled) {
                JournalHeader(t, 0, before, fromChain ? d.freeHead : kNoSuccessor);
                journalSafe = DbStatus.ok && JournalCommit(t, true);
            }
            if (journalSafe)
                FileWriteAt(t.dataFile, SlotOffset(t, 0, slot), std::size_t(length), buffer.data());
        }
    }
    if (!DbStatus.ok && allocated) {
        if (fromChain) {
            d.freeHead = rememberedHead;
            d.freeCount += 1;
        } else {
            d.highestSlot -= 1;
        }
    }
    if (!t.journaled) return;
    if (DbStatus.ok) {
        DataHeaderWrite(t);
        if (DbStatus.ok) FileCommit(t.dataFile);
    }
    Complete(t, DbCode::addRolledBack);
}

void RecordDelete(DbTable* table, RecordNumber number) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    DbTable& t = *table;
    if (t.unit.open) return DeleteInUnit(t, number);
    KeyDescriptor& d = t.descriptors[0];
    if (number < 1 || number > d.highestSlot) {
        StatusFail(DbCode::deleteRecordZero);
        return;
    }
    if (t.journaled && !JournalPrepare(t)) return;
    if (TableMarkInUse(t)) {
        bool journalSafe = true;
        if (t.journaled) {
            // The header's before-image, then a relinking entry whose replay
            // writes back the record's first 4 bytes, which the link overwrites.
            JournalHeader(t, 0, HeaderImageTake(t, 0), kNoSuccessor);
            std::uint8_t status[4];
            if (DbStatus.ok) FileReadAt(t.dataFile, SlotOffset(t, 0, number), 4, status);
            if (DbStatus.ok) {
                std::int32_t value = index_page::GetI32(status);
                if (value != kNoSuccessor) {
                    HeaderImage restore = HeaderImageTake(t, 0);
                    index_page::PutI32(restore.data(), number);
                    JournalHeaderAppend(t, 0, restore, value);
                }
            }
            journalSafe = DbStatus.ok && JournalCommit(t, true);
        }
        if (journalSafe) SlotFree(t, number, 0);
    }
    if (!t.journaled) return;
    if (DbStatus.ok) {
        DataHeaderWrite(t);
        if (DbStatus.ok) FileCommit(t.dataFile);
    }
    Complete(t, DbCode::deleteRolledBack);
}

void RecordGet(DbTable* table, RecordNumber number, std::span<std::uint8_t> buffer) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    DbTable& t = *table;
    if (!BufferFits(t, buffer.size())) return;
    if (number < 0 || number > t.descriptors[0].highestSlot) {
        StatusFail(DbCode::readShort);
        return;
    }
    if (UnitActive(t)) {
        if (!UnitSlotRead(t, 0, number, std::size_t(t.descriptors[0].slotLength), buffer.data()))
            return;
        if (number == 0) {
            const DataHeaderBytes header = DataHeaderEncode(t.descriptors[0], t.keyCount);
            std::copy(header.begin(), header.end(), buffer.begin());
        }
        return;
    }
    FileReadAt(t.dataFile, SlotOffset(t, 0, number), std::size_t(t.descriptors[0].slotLength),
               buffer.data());
}

void RecordPut(DbTable* table, RecordNumber number, std::span<const std::uint8_t> buffer) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    DbTable& t = *table;
    if (t.unit.open) return PutInUnit(t, number, buffer);
    if (!BufferFits(t, buffer.size())) return;
    if (number < 1 || number > t.descriptors[0].highestSlot) {
        StatusFail(DbCode::putRecordZero);
        return;
    }
    FileWriteAt(t.dataFile, SlotOffset(t, 0, number), std::size_t(t.descriptors[0].slotLength),
                buffer.data());
    if (DbStatus.ok && t.journaled) FileCommit(t.dataFile);
}

std::int32_t RecordCount(DbTable* table) {
    EngineGuard guard(table);
    if (!guard.passed()) return 0;
    return table->descriptors[0].highestSlot - table->descriptors[0].freeCount;
}
