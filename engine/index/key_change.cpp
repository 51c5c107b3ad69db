// The shared steps of KeyAdd and KeyDelete (see key_change.h).
//
// On a journaled table the order is: before-images into the journal (memory),
// the journal committed, the pages and the key header written, the index file
// committed, and the journal truncated (the commit point). A failure at any
// step is undone by the rollback in the completion step.
//
// Inside a unit (table_unit.h) an operation stops after its changes in the
// cache: pages and the key header are journaled once per unit (a page the
// unit took needs no before-image), the journal is neither committed nor
// truncated, the marks stay until the unit's journal commit, and a failure
// or a refusal rolls the whole unit back.
#include "engine/index/key_change.h"

#include "engine/files/db_file.h"
#include "engine/index/page_cache.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_unit.h"

using namespace index_page;

bool KeyChangeBegin(KeyChange& op, DbTable* table, KeyNumber key, RecordNumber record,
                    const KeyString& value, bool checkLength) {
    op.table = table;
    op.inUnit = UnitActive(*table);
    op.key = key;
    op.d = &table->descriptors[size_t(key)];
    op.record = record;
    op.value = value;
    if (op.value.bytes[0] > kLongestKey) op.value.bytes[0] = kLongestKey;
    if (checkLength && op.value.Length() > op.d->keyLength) {
        StatusFail(DbCode::keyTooLong);
        return false;
    }
    op.journaled = table->journaled;
    op.list.Clear();
    if (op.journaled && !op.inUnit && !JournalPrepare(*table)) return false;
    if (!TableMarkInUse(*table)) return false;
    if (op.journaled)
        op.savedImage = op.inUnit ? UnitHeaderBefore(*table, key) : HeaderImageTake(*table, key);
    op.d->searchPath.valid = false;
    return true;
}

std::uint8_t* FetchTreePage(KeyChange& op, std::int32_t page, int depth) {
    if (depth > kMaxSearchDepth) {
        StatusFail(DbCode::tableDamaged);
        return nullptr;
    }
    std::uint8_t* buffer = FetchPage(op.table, page, op.key);
    if (!buffer) return nullptr;
    if (ItemCount(buffer) < 1) {
        StatusFail(DbCode::tableDamaged);
        return nullptr;
    }
    return buffer;
}

bool PageLoad(KeyChange& op, std::int32_t page, PageCopy& copy) {
    const std::uint8_t* buffer = FetchPage(op.table, page, op.key);
    if (!buffer) return false;
    std::memcpy(copy.bytes, buffer, sizeof copy.bytes);
    return true;
}

bool PageStore(KeyChange& op, std::int32_t page, const PageCopy& copy) {
    std::uint8_t* buffer = FetchPage(op.table, page, op.key);
    if (!buffer) return false;
    std::memcpy(buffer, copy.bytes, sizeof copy.bytes);
    MarkPageDirty(buffer);
    return true;
}

bool JournalPageOnce(KeyChange& op, std::int32_t page) {
    if (!op.journaled) return true;
    bool full = false;
    if (op.inUnit) {
        UnitState& u = op.table->unit;
        if (u.taken.count({op.key, page}) || !u.pagesJournaled.insert({op.key, page}).second)
            return true;
    } else if (op.list.CheckAndAdd(page, full)) {
        return true;
    }
    if (full) {
        StatusFail(DbCode::tableDamaged);
        return false;
    }
    std::uint8_t* buffer = FetchPage(op.table, page, op.key);
    if (!buffer) return false;
    JournalPage(*op.table, buffer);
    return DbStatus.ok;
}

bool JournalHeaderOnce(KeyChange& op, bool successorFromChain) {
    if (!op.journaled) return true;
    bool full = false;
    if (op.inUnit) {
        if (op.d->headerJournaled) return true;
    } else if (op.list.CheckAndAdd(kNoSuccessor, full)) {
        return true;
    }
    if (full) {
        StatusFail(DbCode::tableDamaged);
        return false;
    }
    const std::int32_t successor =
        successorFromChain && op.d->lastSlotFromFreeChain ? op.d->freeHead : kNoSuccessor;
    JournalHeader(*op.table, op.key, op.savedImage, successor);
    return DbStatus.ok;
}

void KeyChangeFinish(KeyChange& op, bool changed, int delta) {
    if (!op.journaled) {
        if (changed) {
            op.d->entryCount += delta;
            op.d->headerChanged = true;
        }
        return;
    }
    if (!JournalHeaderOnce(op, false)) return;
    if (op.inUnit) {
        if (changed) {
            op.d->entryCount += delta;
            op.d->headerChanged = true;
            op.table->unit.indexChanged = true;
        }
        return;
    }
    if (!JournalCommit(*op.table, true)) return;
    ClearJournalMarks(*op.table);
    if (changed) {
        op.d->entryCount += delta;
        op.d->headerChanged = true;
    }
    FlushTable(*op.table, false);
    if (!DbStatus.ok) return;
    FileCommit(op.table->indexFile);
}

void KeyChangeComplete(KeyChange& op, bool prepared, std::uint16_t rolledBackCode,
                       std::uint16_t refusedCode) {
    if (op.inUnit) {
        const bool failed = DbStatus.code != 0;
        if (!DbStatus.ok && DbStatus.code == 0) DbStatus.code = refusedCode;
        UnitChangeEnd(*op.table, prepared && failed ? rolledBackCode : 0);
        return;
    }
    if (op.journaled && prepared) {
        if (DbStatus.code != 0) {
            JournalRollBack(*op.table);
            if (DbStatus.ok) StatusFail(rolledBackCode);
        } else {
            // A refused entry (ok false, no code) still ends with a clean journal.
            const bool refused = !DbStatus.ok;
            DbStatus.ok = true;
            JournalTruncate(*op.table);
            if (DbStatus.ok && refused) DbStatus.ok = false;
        }
        ClearJournalMarks(*op.table);
    }
    if (!DbStatus.ok && DbStatus.code == 0) DbStatus.code = refusedCode;
}
