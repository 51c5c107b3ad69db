// TableCreate and TableCreateNew: the files of a new, empty table.
//
// Protocol: every argument is checked before any file is touched, so an
// invalid call never destroys an existing table. TableCreate never replaces a
// table that a program holds open (its data file locked, 9905); it deletes
// the old files and creates the data file anew. TableCreateNew creates the
// data file exclusively (9906 when the name is taken, and nothing is touched)
// and holds it locked until the table is complete; only then are a stale
// index and journal of the name deleted. Then the data file gets slot 0
// (zeros, then the header) and the index file row 0 (zeros, then every key
// header); both are committed before they are closed. A failure removes
// every file created so far.
#include <memory>

#include "engine/files/db_file.h"
#include "engine/guard.h"
#include "engine/status.h"
#include "engine/tables/table_headers.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_names.h"
#include "platform/heap/heap_budget.h"

namespace {

// Heap accounting of the table record and its descriptors for the call.
struct CreateMemory {
    std::int64_t taken = 0;
    bool Take(std::int64_t size) {
        if (!heap::Take(size)) return false;
        taken += heap::Rounded(size);
        return true;
    }
    ~CreateMemory() {
        if (taken) heap::Give(taken);
    }
};

void DeleteQuietly(const std::string& name) {
    DbFile f;
    FileInit(f, name);
    if (FileExists(name)) FileDelete(f);
    StatusReset();
}

// True (and 9905, or the failure of the lock itself) when a program holds
// the existing data file locked; true as well when the drive cannot even be
// asked (10110). A data file that cannot be opened is no table in use: it is
// deleted like the rest.
bool HeldOpen(const std::string& dataName) {
    bool exists = FileExists(dataName);
    if (!DbStatus.ok) return true;
    if (!exists) return false;
    DbFile file;
    FileInit(file, dataName);
    FileOpen(file);
    if (!DbStatus.ok) {
        StatusReset();
        return false;
    }
    bool free = FileLock(file);
    if (free) FileUnlock(file);
    FileAbandon(file);
    return !free;
}

// Slot 0: zeros, then the header; committed.
void BuildDataFile(DbTable& table) {
    DbFile& file = table.dataFile;
    FileWriteZeros(file, 0, table.descriptors[0].slotLength);
    if (DbStatus.ok) DataHeaderWrite(table);
    if (DbStatus.ok) FileCommit(file);
}

// Row 0: zeros, then every key header; committed.
void BuildIndexFile(DbTable& table) {
    DbFile& file = table.indexFile;
    FileWriteZeros(file, 0, table.rowWidth);
    for (int k = 1; k <= table.keyCount && DbStatus.ok; ++k) {
        KeyHeaderWrite(table, k);
        table.descriptors[k].headerChanged = false;
    }
    if (DbStatus.ok) FileCommit(file);
}

void CreateFiles(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                 std::span<const KeyDescription> keyDescriptions, bool replace) {
    if (recordLength < kMinRecordLength) StatusFail(DbCode::recordTooShort);
    if (keyCount > kMaxKeys) StatusFail(DbCode::tooManyKeys);
    if (heap::LargestBlock() < heap::Rounded(sizeof(DbTable))) StatusFail(DbCode::noHeapForCreate);
    if (!DbStatus.ok) return;
    if (keyDescriptions.size() < keyCount) {
        StatusFail(DbCode::badKeyLength);
        return;
    }
    for (int k = 0; k < keyCount; ++k) {
        int length = keyDescriptions[k].keyLength;
        if (length < 1 || length > kMaxKeyLength) {
            StatusFail(DbCode::badKeyLength);
            return;
        }
    }

    TableNames names = TableNamesSplit(name);
    std::string dataName = TableFileName(names.dataBase, kDataExtension);
    std::string indexName = TableFileName(names.indexBase, kIndexExtension);
    std::string journalName = TableFileName(names.dataBase, kJournalExtension);
    if (replace) {
        if (HeldOpen(dataName)) return;
        DeleteQuietly(indexName);
        DeleteQuietly(journalName);
        DeleteQuietly(dataName);
    }

    CreateMemory memory;
    if (!memory.Take(sizeof(DbTable))) {
        StatusFail(DbCode::noHeapForDescriptors);
        return;
    }
    if (!memory.Take(std::int64_t(keyCount + 1) * sizeof(KeyDescriptor))) {
        StatusFail(DbCode::noHeapForDescriptors);
        return;
    }
    auto table = std::make_unique<DbTable>();
    table->keyCount = std::uint8_t(keyCount);
    table->descriptors.resize(keyCount + 1);
    FileInit(table->dataFile, dataName);
    FileInit(table->indexFile, indexName);

    KeyDescriptor& data = table->descriptors[0];
    data.freeHead = -1;
    data.slotLength = recordLength;
    if (replace)
        FileCreate(table->dataFile);
    else
        FileCreateNew(table->dataFile);
    // Nothing was created (or the name is taken): nothing to remove. A
    // create whose directory sync failed has a file, removed below.
    if (table->dataFile.handle < 0) return;
    if (!replace && DbStatus.ok && FileLock(table->dataFile)) {
        // The name is ours: nothing else opens or replaces the table before
        // it is complete. A stale index or journal of the name (a journal
        // would be replayed into the new table) goes now.
        DeleteQuietly(indexName);
        DeleteQuietly(journalName);
    }
    if (DbStatus.ok) BuildDataFile(*table);
    if (DbStatus.ok && replace) FileClose(table->dataFile);
    if (DbStatus.ok && keyCount > 0) {
        std::int32_t rowWidth = 0;
        for (int k = 1; k <= keyCount; ++k) {
            KeyDescriptor& key = table->descriptors[k];
            key.keyLength = keyDescriptions[k - 1].keyLength;
            key.slotLength = KeyPageLength(key.keyLength);
            key.column = rowWidth;
            rowWidth += key.slotLength;
            key.freeHead = -1;
            key.duplicatesAllowed = keyDescriptions[k - 1].duplicatesAllowed != 0;
            key.headerChanged = true;
        }
        table->rowWidth = rowWidth;
        FileCreate(table->indexFile);
        if (DbStatus.ok) BuildIndexFile(*table);
        if (DbStatus.ok) FileClose(table->indexFile);
    }
    if (DbStatus.ok && !replace) {
        FileUnlock(table->dataFile);
        FileClose(table->dataFile);
    }
    if (!DbStatus.ok) {
        DbStatusRecord failure = DbStatus;
        FileAbandon(table->indexFile);
        FileAbandon(table->dataFile);
        DeleteQuietly(indexName);
        DeleteQuietly(dataName);
        DbStatus = failure;
    }
}

}  // namespace

void TableCreate(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                 std::span<const KeyDescription> keyDescriptions) {
    EngineGuard guard;
    if (!guard.passed()) return;
    CreateFiles(name, recordLength, keyCount, keyDescriptions, true);
}

void TableCreateNew(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                    std::span<const KeyDescription> keyDescriptions) {
    EngineGuard guard;
    if (!guard.passed()) return;
    CreateFiles(name, recordLength, keyCount, keyDescriptions, false);
}
