#include "catalog/windows/browse_position.h"

#include <string>

#include "engine/index/key_ops.h"
#include "engine/status.h"

namespace {

// A step that found nothing in its direction, as opposed to a failed read.
bool RanOffEnd() {
    return DbStatus.code == DbCode::noNextEntry || DbStatus.code == DbCode::noPreviousEntry ||
           DbStatus.code == DbCode::noKeyAtOrAfter;
}

// A key value that no entry sorts after: only an entry made entirely of the
// highest byte can equal it, and that entry is then the last.
KeyString KeyBeyondAll() {
    return KeyString(std::string(kMaxKeyLength, static_cast<char>(0xff)));
}

// The first entry of the index.
bool StepToFirst(DbTable* table, KeyNumber k, RecordNumber& number, KeyString& key) {
    KeyString before;  // the empty key sorts before every entry
    number = 0;
    KeySearch(table, k, number, before);
    if (!DbStatus.ok) return false;
    key = before;
    return true;
}

// The last entry of the index: a search beyond every entry leaves the
// engine's position outside, from where a step backwards reaches the last.
bool StepToLast(DbTable* table, KeyNumber k, RecordNumber& number, KeyString& key) {
    KeyString beyond = KeyBeyondAll();
    RecordNumber found = 0;
    KeySearch(table, k, found, beyond);
    if (DbStatus.ok) {
        number = found;
        key = beyond;
        return true;
    }
    if (DbStatus.code != DbCode::noKeyAtOrAfter) return false;
    KeyPrev(table, k, number, key);
    return DbStatus.ok;
}

// A step from the entry (number, key), which may have been removed since.
bool StepFromEntry(DbTable* table, KeyNumber k, RecordNumber& number, KeyString& key,
                   int direction) {
    RecordNumber here = number;
    KeyString hereKey = key;
    KeyFindNear(table, k, here, hereKey, 0);
    if (DbStatus.ok) {
        if (direction > 0)
            KeyNext(table, k, here, hereKey);
        else
            KeyPrev(table, k, here, hereKey);
    } else if (DbStatus.code == DbCode::nearNotFound) {
        // The entry is gone; the engine now stands on the last entry before
        // it (or outside when there is none).
        here = number;
        hereKey = key;
        if (direction > 0)
            KeyNext(table, k, here, hereKey);
        else
            KeyFindNear(table, k, here, hereKey, -1);
    }
    if (!DbStatus.ok) return false;
    number = here;
    key = hereKey;
    return true;
}

// The end of a step or a move to a neighbour: on success the position is on
// (number, key); when there was no entry in that direction it stands outside
// and keeps naming the entry it was on.
bool Landed(BrowsePosition& position, bool ok, RecordNumber number, const KeyString& key) {
    if (!ok) {
        if (RanOffEnd()) position.outside = true;
        return false;
    }
    position.recordNumber = number;
    position.keyString = key;
    position.outside = false;
    return true;
}

}  // namespace

bool PositionSearch(DbTable* table, BrowsePosition& position, std::string_view searchKey) {
    RecordNumber found = 0;
    KeyString key(searchKey);
    KeySearch(table, position.keyNumber, found, key);
    if (!DbStatus.ok) return false;
    position.recordNumber = found;
    position.keyString = key;
    position.outside = false;
    return true;
}

bool PositionStep(DbTable* table, BrowsePosition& position, int direction) {
    RecordNumber number = position.recordNumber;
    KeyString key = position.keyString;
    bool ok;
    if (position.outside)
        ok = direction > 0 ? StepToFirst(table, position.keyNumber, number, key)
                           : StepToLast(table, position.keyNumber, number, key);
    else
        ok = StepFromEntry(table, position.keyNumber, number, key, direction);
    return Landed(position, ok, number, key);
}

bool PositionNear(DbTable* table, BrowsePosition& position, int direction) {
    RecordNumber number = position.recordNumber;
    KeyString key = position.keyString;
    KeyFindNear(table, position.keyNumber, number, key, direction > 0 ? 1 : -1);
    return Landed(position, DbStatus.ok, number, key);
}

bool PositionRefind(DbTable* table, BrowsePosition& position, std::string_view uniqueKey,
                    std::string_view walkedKey) {
    RecordNumber found = 0;
    if (!uniqueKey.empty()) KeyFind(table, 1, found, KeyString(uniqueKey));
    if (uniqueKey.empty() || !DbStatus.ok) {
        position.recordNumber = 0;
        position.outside = true;
        return false;
    }
    position.recordNumber = found;
    position.keyString = KeyString(walkedKey);
    return true;
}
