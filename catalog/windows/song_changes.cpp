#include "catalog/windows/song_changes.h"

#include <array>
#include <vector>

#include "catalog/records/catalog_keys.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"

namespace {

KeyString Key(const SongRecord& record, int keyNumber) {
    return KeyString(SongKey(record, static_cast<uint16_t>(keyNumber)));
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
    for (size_t m = 1; m < log.removed.size(); ++m) {
        if (log.added[m]) {
            KeyDelete(table, static_cast<int>(m), number, Key(after, static_cast<int>(m)));
            if (!DbStatus.ok) return false;
        }
        if (log.removed[m]) {
            KeyAdd(table, static_cast<int>(m), number, Key(before, static_cast<int>(m)));
            if (!DbStatus.ok) return false;
        }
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
    number = 0;
    RecordAdd(table, number, bytes);
    if (!DbStatus.ok) return SongChange::failed;

    const int keyCount = TableKeyCount(table);
    EntryLog log(keyCount);
    for (int n = 1; n <= keyCount; ++n) {
        KeyAdd(table, n, number, Key(record, n));
        if (DbStatus.ok) {
            log.added[n] = true;
            continue;
        }
        const bool duplicate = DbStatus.code == DbCode::duplicateKey;
        if (!UndoEntries(table, number, none, record, log)) return SongChange::failed;
        RecordDelete(table, number);
        if (!DbStatus.ok) return SongChange::failed;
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
        KeyDelete(table, n, number, Key(kept, n));
        if (DbStatus.ok) {
            log.removed[n] = true;
        } else if (DbStatus.code != DbCode::keyToRemoveNotFound) {
            // An entry already missing is as good as removed; anything else
            // keeps the song as it was.
            UndoEntries(table, number, kept, none, log);
            return SongChange::failed;
        }
    }
    RecordDelete(table, number);
    if (!DbStatus.ok) {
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
        KeyDelete(table, n, number, oldKey);
        if (DbStatus.ok) {
            log.removed[n] = true;
        } else if (DbStatus.code != DbCode::keyToRemoveNotFound) {
            UndoEntries(table, number, kept, updated, log);
            return SongChange::failed;
        }
        KeyAdd(table, n, number, newKey);
        if (!DbStatus.ok) {
            const bool duplicate = DbStatus.code == DbCode::duplicateKey;
            if (!UndoEntries(table, number, kept, updated, log)) return SongChange::failed;
            return duplicate ? SongChange::duplicate : SongChange::failed;
        }
        log.added[n] = true;
    }
    const auto bytes = updated.Encode();
    RecordPut(table, number, bytes);
    if (!DbStatus.ok) {
        UndoEntries(table, number, kept, updated, log);
        return SongChange::failed;
    }
    return SongChange::done;
}
