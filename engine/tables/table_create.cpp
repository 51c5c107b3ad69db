// TableCreate: the files of a new, empty table.
//
// Protocol: every argument is checked before any file is touched, so an
// invalid call never destroys an existing table, and a table that a program
// holds open (its data file locked) is never replaced (9905). Then the old files are
// deleted, the data file gets slot 0 (zeros, then the header) and the index
// file row 0 (zeros, then every key header); both are committed before they
// are closed. A failure removes every file created so far.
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

bool BuildDataFile(DbTable& table) {
    DbFile& file = table.dataFile;
    FileCreate(file);
    if (!DbStatus.ok) return false;
    FileWriteZeros(file, 0, table.descriptors[0].slotLength);
    if (DbStatus.ok) DataHeaderWrite(table);
    if (DbStatus.ok) FileCommit(file);
    return DbStatus.ok;
}

bool BuildIndexFile(DbTable& table) {
    DbFile& file = table.indexFile;
    FileCreate(file);
    if (!DbStatus.ok) return false;
    FileWriteZeros(file, 0, table.rowWidth);
    for (int k = 1; k <= table.keyCount && DbStatus.ok; ++k) {
        KeyHeaderWrite(table, k);
        table.descriptors[k].headerChanged = false;
    }
    if (DbStatus.ok) FileCommit(file);
    return DbStatus.ok;
}

}  // namespace

void TableCreate(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                 std::span<const KeyDescription> keyDescriptions) {
    EngineGuard guard;
    if (!guard.passed()) return;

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
    if (HeldOpen(dataName)) return;
    DeleteQuietly(indexName);
    DeleteQuietly(TableFileName(names.dataBase, kJournalExtension));
    DeleteQuietly(dataName);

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
    if (!BuildDataFile(*table)) {
        DbStatusRecord failure = DbStatus;
        FileAbandon(table->dataFile);
        DeleteQuietly(dataName);
        DbStatus = failure;
        return;
    }
    FileClose(table->dataFile);
    if (!DbStatus.ok) {
        DbStatusRecord failure = DbStatus;
        DeleteQuietly(dataName);
        DbStatus = failure;
        return;
    }
    if (keyCount == 0) return;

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
    bool built = BuildIndexFile(*table);
    if (built) FileClose(table->indexFile);
    if (!built || !DbStatus.ok) {
        DbStatusRecord failure = DbStatus;
        FileAbandon(table->indexFile);
        DeleteQuietly(indexName);
        DeleteQuietly(dataName);
        DbStatus = failure;
    }
}
