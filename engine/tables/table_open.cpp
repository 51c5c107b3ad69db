// TableOpen: the journal first, then the data and index files, then the
// rollback of an operation that a crash left unfinished.
// TableOpenReadOnly: the data and index files for reading under a shared lock,
// then a look at the journal, which must be absent or clean; it writes nothing.
//
// Invariants checked before anything is used: at most 5 keys; a record length
// of at least 21; counters that can count slots; a root among the key's
// pages; page lengths of the page layout. The data file is locked against a second
// program for as long as the table is open. A failure closes what was opened,
// frees what was taken and deletes a journal that this open created.
//
// A table needs its rebuild (10010) while the rebuild's save file lies beside
// it (a rebuild stopped before it ended: the save file may hold records the
// data file lacks; while a rebuild in another program holds the save file,
// the table is in use there, 9905); when its headers describe another table
// than the caller's definition: another record length, another number of
// keys, a key of another length or duplicates rule (checked before anything
// is rolled back with them); and when its data file or index file, once
// rolled back, is shorter than the slots or rows its headers count.
#include <algorithm>
#include <memory>
#include <span>
#include <string>

#include "engine/files/db_file.h"
#include "engine/guard.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_names.h"
#include "platform/heap/heap_budget.h"

namespace {

// Whether a rebuild running in another program holds the save file: it locks
// its source for as long as it runs. Looking leaves nothing open and DbStatus
// untouched.
bool SaveFileHeldElsewhere(const std::string& savePath) {
    const DbStatusRecord before = DbStatus;
    DbFile save;
    FileInit(save, savePath);
    FileOpenReadOnly(save);
    bool held =
        DbStatus.ok && !FileLockShared(save) && DbStatus.code == DbCode::tableInUseElsewhere;
    FileAbandon(save);
    DbStatus = before;
    return held;
}

// The free-chain head is checked where it is followed (10170), not here.
// Opens the data and index files (for reading only, under a shared lock, when
// readOnly) and loads the descriptors into `table`; recordLength, when not 0,
// is the one the header must name, and keys, when not empty, the keys the
// headers must describe.
bool LoadTable(DbTable& table, const TableNames& names, bool readOnly, std::int32_t recordLength,
               std::span<const KeyDescription> keys) {
    const std::string savePath = TableFileName(names.dataBase, kSaveExtension);
    if (FileExists(savePath)) {
        StatusFail(SaveFileHeldElsewhere(savePath) ? DbCode::tableInUseElsewhere
                                                   : DbCode::needsRebuild);
        return false;
    }
    if (!DbStatus.ok) return false;
    if (heap::LargestBlock() < heap::Rounded(sizeof(DbTable))) {
        StatusFail(DbCode::noHeapForOpen);
        return false;
    }
    FileInit(table.dataFile, TableFileName(names.dataBase, kDataExtension));
    FileInit(table.indexFile, TableFileName(names.indexBase, kIndexExtension));
    readOnly ? FileOpenReadOnly(table.dataFile) : FileOpen(table.dataFile);
    if (!DbStatus.ok) return false;
    if (!(readOnly ? FileLockShared(table.dataFile) : FileLock(table.dataFile))) return false;
    table.locked = true;

    DataHeaderBytes header;
    FileReadAt(table.dataFile, 0, header.size(), header.data());
    if (!DbStatus.ok) return false;
    std::uint8_t keyCount = 0, inUse = 0;
    KeyDescriptor data;
    DataHeaderDecode(header.data(), data, keyCount, inUse);
    if (recordLength != 0 && data.slotLength != recordLength) {
        StatusFail(DbCode::needsRebuild);
        return false;
    }
    if (keyCount > kMaxKeys) {
        StatusFail(DbCode::headerTooManyKeys);
        return false;
    }
    if (!keys.empty() && keyCount != keys.size()) {
        StatusFail(DbCode::needsRebuild);
        return false;
    }
    if (data.slotLength < kMinRecordLength || !HeaderCountersSound(data, false)) {
        StatusFail(DbCode::tableDamaged);
        return false;
    }
    if (heap::LargestBlock() < heap::Rounded(std::int64_t(keyCount + 1) * sizeof(KeyDescriptor))) {
        StatusFail(DbCode::noHeapForDescriptors);
        return false;
    }
    table.keyCount = keyCount;
    table.descriptors.assign(keyCount + 1, KeyDescriptor{});
    table.descriptors[0] = data;

    if (keyCount > 0) {
        readOnly ? FileOpenReadOnly(table.indexFile) : FileOpen(table.indexFile);
        if (!DbStatus.ok) {
            if (DbStatus.code != DbCode::tooManyOpenFiles && DbStatus.code != DbCode::driveNotReady)
                StatusFail(DbCode::needsRebuild);
            return false;
        }
    }
    table.rowWidth = 0;
    table.rowCount = 0;
    for (int k = 1; k <= keyCount; ++k) {
        KeyDescriptor& key = table.descriptors[k];
        key.column = table.rowWidth;
        KeyHeaderBytes kh;
        FileReadAt(table.indexFile, key.column, kh.size(), kh.data());
        if (!DbStatus.ok) {
            // An index file too short for its own headers cannot be used:
            // the table is rebuilt from its data file.
            if (DbStatus.code == DbCode::readShort) StatusFail(DbCode::needsRebuild);
            return false;
        }
        KeyHeaderDecode(kh.data(), key);
        std::int32_t p = key.slotLength;
        if (p < 6 || (p - 6) % 62 != 0) {
            StatusFail(DbCode::pageLengthBad);
            return false;
        }
        int keyLength = (p - 6) / 62 - 9;
        if (keyLength < 1 || keyLength > kMaxKeyLength) {
            StatusFail(DbCode::pageKeyLengthBad);
            return false;
        }
        if (!HeaderCountersSound(key, true)) {
            StatusFail(DbCode::tableDamaged);
            return false;
        }
        if (!keys.empty() && (keyLength != keys[k - 1].keyLength ||
                              key.duplicatesAllowed != (keys[k - 1].duplicatesAllowed != 0))) {
            StatusFail(DbCode::needsRebuild);
            return false;
        }
        key.keyLength = std::uint8_t(keyLength);
        table.rowWidth += p;
        if (key.highestSlot > table.rowCount) table.rowCount = key.highestSlot;
    }
    if (inUse != 0) {
        StatusFail(DbCode::needsRebuild);
        return false;
    }
    return true;
}

// A data file shorter than the slots its header counts lost records (or
// never got them): 10010, so that the rebuild keeps the records that are there.
bool DataFileHoldsItsSlots(DbTable& table) {
    const KeyDescriptor& d = table.descriptors[0];
    std::int64_t size = FileSize(table.dataFile);
    if (!DbStatus.ok) return false;
    if (size >= (std::int64_t(d.highestSlot) + 1) * d.slotLength) return true;
    StatusFail(DbCode::needsRebuild);
    return false;
}

// An index file shorter than the pages its key headers count lost pages:
// 10010, so that the rebuild makes the indexes anew from the data file. The
// headers are those after any rollback (a rolled-back change may have taken
// a row whose write never reached the disk).
bool IndexFileHoldsItsRows(DbTable& table) {
    if (table.keyCount == 0) return true;
    std::int64_t rows = 0;
    for (int k = 1; k <= table.keyCount; ++k)
        rows = std::max<std::int64_t>(rows, table.descriptors[k].highestSlot);
    std::int64_t size = FileSize(table.indexFile);
    if (!DbStatus.ok) return false;
    if (size >= (rows + 1) * table.rowWidth) return true;
    StatusFail(DbCode::needsRebuild);
    return false;
}

void ReleaseFiles(DbTable& table) {
    if (table.locked) FileUnlock(table.dataFile);
    table.locked = false;
    FileAbandon(table.indexFile);
    FileAbandon(table.dataFile);
}

}  // namespace

void TableOpen(DbTable*& result, std::string_view name, bool journaled, std::int32_t recordLength,
               std::span<const KeyDescription> keys) {
    result = nullptr;
    EngineGuard guard;
    if (!guard.passed()) return;
    TableOpenInternal(result, name, journaled, recordLength, keys);
}

void TableOpenInternal(DbTable*& result, std::string_view name, bool journaled,
                       std::int32_t recordLength, std::span<const KeyDescription> keys) {
    result = nullptr;
    TableNames names = TableNamesSplit(name);
    DbFile journal;
    FileInit(journal, TableFileName(names.dataBase, kJournalExtension));
    bool journalExisted = true;
    FileOpen(journal);
    if (!DbStatus.ok) {
        if (DbStatus.code != DbCode::fileNotFound) return;
        journalExisted = false;
        StatusReset();
        if (journaled) {
            FileCreate(journal);
            const std::uint8_t filler = 0;
            if (DbStatus.ok) FileWrite(journal, &filler, 1);
            if (DbStatus.ok) FileCommit(journal);
            if (!DbStatus.ok) {
                DbStatusRecord failure = DbStatus;
                FileAbandon(journal);
                FileDelete(journal);
                DbStatus = failure;
                return;
            }
        }
    }
    auto failJournal = [&]() {
        DbStatusRecord failure = DbStatus;
        FileAbandon(journal);
        if (!journalExisted && journaled) FileDelete(journal);
        DbStatus = failure;
    };

    auto table = std::make_unique<DbTable>();
    if (!LoadTable(*table, names, false, recordLength, keys)) {
        ReleaseFiles(*table);
        failJournal();
        return;
    }
    if (!heap::Take(sizeof(DbTable) + std::int64_t(table->keyCount + 1) * sizeof(KeyDescriptor))) {
        StatusFail(DbCode::noHeapForOpen);
        ReleaseFiles(*table);
        failJournal();
        return;
    }
    DbTable* open = table.get();
    OpenTableList().push_back(std::move(table));
    open->journalFile = journal;
    open->journaled = journaled;

    // From here a failure takes the journal back out of the table, releases
    // the table without writing anything and then closes (and, when this
    // open created it, deletes) the journal.
    auto fail = [&]() {
        DbStatusRecord failure = DbStatus;
        journal = open->journalFile;
        open->journalFile = DbFile{};
        DbTable* t = open;
        TableCloseInternal(t, false);
        DbStatus = failure;
        failJournal();
    };

    bool unfinished = journalExisted && !JournalIsClean(*open);
    if (!DbStatus.ok) return fail();
    open->journalState = unfinished ? JournalState::needsRollback : JournalState::clean;
    if (unfinished) {
        JournalRollBack(*open);
        if (!DbStatus.ok) return fail();
    }
    if (!DataFileHoldsItsSlots(*open) || !IndexFileHoldsItsRows(*open)) return fail();
    if (!journaled) {
        DbFile j = open->journalFile;
        open->journalFile = DbFile{};
        FileAbandon(j);
        if (journalExisted) FileDelete(j);
        StatusReset();
    }
    open->inUseMarked = false;
    open->magic = kTableMagic;
    result = open;
}

void TableOpenReadOnly(DbTable*& result, std::string_view name, std::int32_t recordLength,
                       std::span<const KeyDescription> keys) {
    result = nullptr;
    EngineGuard guard;
    if (!guard.passed()) return;

    TableNames names = TableNamesSplit(name);
    auto table = std::make_unique<DbTable>();
    // The lock comes first, so that no writer changes the journal while it is
    // looked at.
    bool sound = LoadTable(*table, names, true, recordLength, keys);
    if (sound) {
        DbFile journal;
        FileInit(journal, TableFileName(names.dataBase, kJournalExtension));
        FileOpenReadOnly(journal);
        if (DbStatus.ok) {
            std::int64_t size = FileSize(journal);
            if (DbStatus.ok && size != 1) StatusFail(DbCode::journalUnfinishedReadOnly);
        } else if (DbStatus.code == DbCode::fileNotFound) {
            StatusReset();
        }
        FileAbandon(journal);
        sound = DbStatus.ok && DataFileHoldsItsSlots(*table) && IndexFileHoldsItsRows(*table);
    }
    if (sound &&
        !heap::Take(sizeof(DbTable) + std::int64_t(table->keyCount + 1) * sizeof(KeyDescriptor))) {
        StatusFail(DbCode::noHeapForOpen);
        sound = false;
    }
    if (!sound) {
        ReleaseFiles(*table);
        return;
    }
    DbTable* open = table.get();
    OpenTableList().push_back(std::move(table));
    open->journaled = false;
    open->inUseMarked = false;
    open->magic = kTableMagic;
    result = open;
}
