#include "catalog/windows/song_changes.h"

#include <array>
#include <vector>

#include "catalog/records/catalog_keys.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"

// The engine can report a failure after a change took effect (when the step
// that ends its journal fails, the change stands). Each step below therefore
// decides from what the table holds afterwards whether it happened, so that
// a sequence goes on or is undone from the true state.

namespace {

KeyString Key(const SongRecord& record, int keyNumber) {
    return KeyString(SongKey(record, static_cast<uint16_t>(keyNumber)));
}

// True when index k holds the entry (key, number).
bool EntryPresent(DbTable* table, int k, RecordNumber number, const KeyString& key) {
    RecordNumber found = number;
    KeyString value = key;
    KeyFindNear(table, k, found, value, 0);
    return DbStatus.ok && found == number;
}

// Puts the entry in; true when it is in the index afterwards. `duplicate`
// tells that the index refused it because its key value is taken.
bool EntryAdd(DbTable* table, int k, RecordNumber number, const KeyString& key,
              bool* duplicate = nullptr) {
    KeyAdd(table, k, number, key);
    if (DbStatus.ok) return true;
    if (DbStatus.code == DbCode::duplicateKey) {
        if (duplicate) *duplicate = true;
        return false;
    }
    return EntryPresent(table, k, number, key);
}

// Takes the entry out; true when it is absent afterwards (also when it was
// missing already).
bool EntryRemove(DbTable* table, int k, RecordNumber number, const KeyString& key) {
    KeyDelete(table, k, number, key);
    if (DbStatus.ok || DbStatus.code == DbCode::keyToRemoveNotFound) return true;
    return !EntryPresent(table, k, number, key);
}

// Which entries a sequence has taken out and put in so far, per index, so
// that an undo touches exactly those.
struct EntryLog {
    explicit EntryLog(int keyCount) : removed(keyCount + 1), added(keyCount + 1) {}
    std::vector<bool> removed;
    std::vector<bool> added;
};

// Gives every index back its entry for `before` in place of `after`, in index
// order, stopping at the first refusal. True when all of it succeeded.
bool UndoEntries(DbTable* table, RecordNumber number, const SongRecord& before,
                 const SongRecord& after, const EntryLog& log) {
    for (size_t i = 1; i < log.removed.size(); ++i) {
        const int m = static_cast<int>(i);
        if (log.added[i] && !EntryRemove(table, m, number, Key(after, m))) return false;
        if (log.removed[i] && !EntryAdd(table, m, number, Key(before, m))) return false;
    }
    return true;
}

// Reads the slot and tells whether it still holds `kept`.
SongChange CheckKept(DbTable* table, RecordNumber number, const SongRecord& kept,
                     SongRecord& stored) {
    if (!SongRead(table, number, stored)) return SongChange::failed;
    if (!(stored == kept)) return SongChange::stale;
    if (kept.status != 0) return SongChange::notInUse;
    return SongChange::done;
}

// Writes `record` into slot `number`; true when the slot holds it afterwards.
bool SlotWrite(DbTable* table, RecordNumber number, const SongRecord& record) {
    const auto bytes = record.Encode();
    RecordPut(table, number, bytes);
    if (DbStatus.ok) return true;
    SongRecord now;
    return SongRead(table, number, now) && now == record;
}

}  // namespace

bool SongRead(DbTable* table, RecordNumber number, SongRecord& record) {
    std::array<uint8_t, SongRecord::storedSize> bytes{};
    RecordGet(table, number, bytes);
    if (!DbStatus.ok) return false;
    record = SongRecord::Decode(bytes.data());
    return true;
}

SongChange SongStore(DbTable* table, const SongRecord& record, RecordNumber& number) {
    const SongRecord none;
    const auto bytes = record.Encode();
    const int32_t countBefore = RecordCount(table);
    number = 0;
    RecordAdd(table, number, bytes);
    if (!DbStatus.ok) {
        // Taken after all when the table counts one more record holding it.
        SongRecord now;
        const bool added = number > 0 && RecordCount(table) == countBefore + 1 &&
                           SongRead(table, number, now) && now == record;
        if (!added) return SongChange::failed;
    }

    const int keyCount = TableKeyCount(table);
    EntryLog log(keyCount);
    for (int n = 1; n <= keyCount; ++n) {
        bool duplicate = false;
        if (EntryAdd(table, n, number, Key(record, n), &duplicate)) {
            log.added[n] = true;
            continue;
        }
        if (!UndoEntries(table, number, none, record, log)) return SongChange::failed;
        const int32_t countNow = RecordCount(table);
        RecordDelete(table, number);
        if (!DbStatus.ok && RecordCount(table) != countNow - 1) return SongChange::failed;
        return duplicate ? SongChange::duplicate : SongChange::failed;
    }
    return SongChange::done;
}

SongChange SongRemove(DbTable* table, RecordNumber number, const SongRecord& kept,
                      SongRecord& stored) {
    const SongChange check = CheckKept(table, number, kept, stored);
    if (check != SongChange::done) return check;

    const SongRecord none;
    const int keyCount = TableKeyCount(table);
    EntryLog log(keyCount);
    for (int n = 1; n <= keyCount; ++n) {
        // An entry already missing is as good as removed.
        if (!EntryRemove(table, n, number, Key(kept, n))) {
            UndoEntries(table, number, kept, none, log);
            return SongChange::failed;
        }
        log.removed[n] = true;
    }
    const int32_t countBefore = RecordCount(table);
    RecordDelete(table, number);
    if (!DbStatus.ok && RecordCount(table) != countBefore - 1) {
        UndoEntries(table, number, kept, none, log);
        return SongChange::failed;
    }
    return SongChange::done;
}

SongChange SongReplace(DbTable* table, RecordNumber number, const SongRecord& kept,
                       const SongRecord& updated, SongRecord& stored) {
    const SongChange check = CheckKept(table, number, kept, stored);
    if (check != SongChange::done) return check;

    const int keyCount = TableKeyCount(table);
    EntryLog log(keyCount);
    for (int n = 1; n <= keyCount; ++n) {
        const KeyString oldKey = Key(kept, n);
        const KeyString newKey = Key(updated, n);
        if (oldKey == newKey) continue;
        if (!EntryRemove(table, n, number, oldKey)) {
            UndoEntries(table, number, kept, updated, log);
            return SongChange::failed;
        }
        log.removed[n] = true;
        bool duplicate = false;
        if (!EntryAdd(table, n, number, newKey, &duplicate)) {
            // The old entry of this index comes back with the others.
            if (!UndoEntries(table, number, kept, updated, log)) return SongChange::failed;
            return duplicate ? SongChange::duplicate : SongChange::failed;
        }
        log.added[n] = true;
    }
    if (!SlotWrite(table, number, updated)) {
        SlotWrite(table, number, kept);
        UndoEntries(table, number, kept, updated, log);
        return SongChange::failed;
    }
    return SongChange::done;
}
