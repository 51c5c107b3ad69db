// The slot allocator of record slots and index pages.
//
// A failed allocation leaves head, free count and highest slot number as they
// were. Links read from a chain are checked before they are followed (10170).
// On a journaled table, a slot taken from a chain whose header the operation
// has already journaled is covered at once by two more header entries (see
// the header), so that a rollback relinks every slot the operation took.
//
// Inside a unit (table_unit.h) links are read and written through the
// unit's pending slots and reach the files only at its commit. A slot the
// unit freed is not relinked when the unit takes it again: it was not on the
// chain when the unit began, and its before-image restores it. A record slot
// the unit freed is not taken again at all: its contents have no
// before-image, so a new record is given a new slot instead.
#include "engine/tables/slot_allocator.h"

#include "engine/files/db_file.h"
#include "engine/index/index_page.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_unit.h"

namespace {

DbFile& FileOf(DbTable& table, int file) {
    return file == 0 ? table.dataFile : table.indexFile;
}

bool SlotFits(const DbTable& table, int file, std::int32_t slot) {
    std::int64_t end = SlotOffset(table, file, slot) + table.descriptors[file].slotLength;
    return end <= kMaxFileOffset + 1;
}

}  // namespace

std::int64_t SlotOffset(const DbTable& table, int file, std::int32_t slot) {
    if (file == 0) return std::int64_t(slot) * table.descriptors[0].slotLength;
    return std::int64_t(slot) * table.rowWidth + table.descriptors[file].column;
}

std::int32_t SlotAllocate(DbTable& table, int file) {
    KeyDescriptor& d = table.descriptors[file];
    UnitState* unit = UnitActive(table) ? &table.unit : nullptr;
    d.headerChanged = true;
    if (d.freeHead == -1 || (unit && file == 0 && unit->freed.count({0, d.freeHead}))) {
        std::int32_t slot = d.highestSlot + 1;
        bool newRow = file != 0 && slot > table.rowCount;
        if (d.highestSlot == INT32_MAX || !SlotFits(table, file, slot) ||
            (newRow && (std::int64_t(table.rowCount) + 2) * table.rowWidth > kMaxFileOffset + 1)) {
            StatusFail(DbCode::writeShort);
            return 0;
        }
        if (newRow) {
            FileWriteZeros(table.indexFile, std::int64_t(table.rowCount + 1) * table.rowWidth,
                           table.rowWidth);
            if (!DbStatus.ok) return 0;
            ++table.rowCount;
        }
        d.lastSlotFromFreeChain = false;
        d.highestSlot = slot;
        if (unit) unit->taken.insert({file, slot});
        return slot;
    }
    std::int32_t head = d.freeHead;
    if (head < 1 || head > d.highestSlot || d.freeCount < 1) {
        StatusFail(DbCode::freeChainDamaged);
        return 0;
    }
    std::uint8_t bytes[4];
    if (unit)
        UnitSlotRead(table, file, head, 4, bytes);
    else
        FileReadAt(FileOf(table, file), SlotOffset(table, file, head), 4, bytes);
    if (!DbStatus.ok) return 0;
    std::int32_t link = index_page::GetI32(bytes);
    if (link != -1 && (link < 1 || link > d.highestSlot || link == head)) {
        StatusFail(DbCode::freeChainDamaged);
        return 0;
    }
    if (table.journaled && d.headerJournaled && !(unit && unit->freed.count({file, head}))) {
        // Inside a unit the image is the header the unit began with, naming
        // the slot as its head, so that its counters pass the replay's checks.
        HeaderImage image = HeaderImageTake(table, file);
        if (unit) {
            image = UnitHeaderBefore(table, file);
            index_page::PutI32(image.data(), head);
        }
        JournalHeaderAppend(table, file, image, link);
        if (!DbStatus.ok) return 0;
    }
    if (unit) {
        unit->pendingSlots.erase({file, head});
        unit->taken.insert({file, head});
    }
    d.freeHead = link;
    d.freeCount -= 1;
    d.lastSlotFromFreeChain = true;
    return head;
}

void SlotFree(DbTable& table, std::int32_t slot, int file) {
    KeyDescriptor& d = table.descriptors[file];
    d.headerChanged = true;
    std::uint8_t bytes[4];
    index_page::PutI32(bytes, d.freeHead);
    if (UnitActive(table)) {
        UnitSlotWrite(table, file, slot, bytes, 4);
        table.unit.freed.insert({file, slot});
    } else {
        FileWriteAt(FileOf(table, file), SlotOffset(table, file, slot), 4, bytes);
        if (!DbStatus.ok) return;
    }
    d.freeHead = slot;
    d.freeCount += 1;
}
