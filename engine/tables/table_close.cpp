// TableClose, TableFlush, TableKeyCount and the list of open tables.
//
// Write order for a table without journal: the changed pages and key headers,
// then a commit of the index and data files, then the data header that clears
// the in-use byte, then a commit of the data file. So the byte is cleared on
// disk only when everything it guards is durable. A journaled table has
// nothing to write: each operation wrote and committed its changes, and a
// unit still open is rolled back first.
#include <algorithm>

#include "engine/files/db_file.h"
#include "engine/guard.h"
#include "engine/index/page_cache.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_unit.h"
#include "platform/heap/heap_budget.h"

namespace {

// Everything pending of a table without journal, in the order above.
bool WritePending(DbTable& table, bool release) {
    if (table.keyCount > 0) {
        FlushTable(table, release);
        if (!DbStatus.ok) return false;
        if (!FileCommit(table.indexFile)) return false;
    }
    if (!FileCommit(table.dataFile)) return false;
    DataHeaderWrite(table);
    if (!DbStatus.ok) return false;
    return FileCommit(table.dataFile);
}

}  // namespace

// Never destroyed: the program-end handler, installed before the list first
// exists, still closes the tables in it at exit.
std::vector<std::unique_ptr<DbTable>>& OpenTableList() {
    static auto* list = new std::vector<std::unique_ptr<DbTable>>;
    return *list;
}

bool TableIsOpen(const DbTable* table) {
    if (table == nullptr) return false;
    for (const auto& t : OpenTableList())
        if (t.get() == table) return true;
    return false;
}

void TableCloseInternal(DbTable*& table, bool flush) {
    auto& list = OpenTableList();
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& t) { return t.get() == table; });
    if (it == list.end()) {
        StatusFail(DbCode::tableNotOpen);
        return;
    }
    DbTable& t = **it;
    bool closeFailed = false;
    if (flush && t.unit.open) {
        // A unit still open is rolled back; a rollback that fails leaves
        // its journal to the settling below or to the next open.
        UnitCancelInternal(t);
        StatusReset();
    }
    if (flush) {
        if (!t.journaled && t.inUseMarked) {
            if (!WritePending(t, true)) return;  // the table stays open and usable
            t.inUseMarked = false;
        }
        if (t.journaled) {
            // A journal that an earlier failure left unclean is settled now
            // if possible; otherwise the next open settles it.
            if (t.journalState != JournalState::clean) {
                JournalPrepare(t);
                StatusReset();
            }
            FileClose(t.journalFile);
            if (!DbStatus.ok) closeFailed = true;
            StatusReset();
        }
    }
    DropTablePages(t);
    FileAbandon(t.journalFile);
    if (t.locked) FileUnlock(t.dataFile);
    t.locked = false;
    if (flush) {
        if (t.keyCount > 0) {
            FileClose(t.indexFile);
            if (!DbStatus.ok) closeFailed = true;
            StatusReset();
        }
        FileClose(t.dataFile);
        if (!DbStatus.ok) closeFailed = true;
        StatusReset();
    }
    FileAbandon(t.indexFile);
    FileAbandon(t.dataFile);
    heap::Give(sizeof(DbTable) + std::int64_t(t.keyCount + 1) * sizeof(KeyDescriptor));
    t.magic = 0;
    list.erase(it);
    table = nullptr;
    if (closeFailed) StatusFail(DbCode::closeFailed);
}

void TableClose(DbTable*& table) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    TableCloseInternal(table, true);
}

void TableFlush(DbTable* table) {
    EngineGuard guard(table);
    if (!guard.passed()) return;
    if (!table->inUseMarked || table->journaled) return;
    if (!WritePending(*table, false)) return;
    table->inUseMarked = false;
}

std::uint8_t TableKeyCount(DbTable* table) {
    EngineGuard guard(table);
    if (!guard.passed()) return 0;
    return table->keyCount;
}
