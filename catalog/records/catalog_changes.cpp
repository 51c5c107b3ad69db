#include "catalog/records/catalog_changes.h"

#include <array>
#include <utility>
#include <vector>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/string_helpers.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"

namespace {

std::string RecordKey(const SongRecord& record, int keyNumber) {
    return SongKey(record, static_cast<uint16_t>(keyNumber));
}

std::string RecordKey(const AlbumRecord& record, int keyNumber) {
    return AlbumKey(record, static_cast<uint16_t>(keyNumber));
}

template <class Record>
KeyString Key(const Record& record, int keyNumber) {
    return KeyString(RecordKey(record, keyNumber));
}

template <class Record>
bool Read(DbTable* table, RecordNumber number, Record& record) {
    std::array<uint8_t, Record::storedSize> bytes{};
    RecordGet(table, number, bytes);
    if (!DbStatus.ok) return false;
    record = Record::Decode(bytes.data());
    return true;
}

// The outcomes that carry an engine code; DbStatus is left saying the same.
CatalogChange Refused(ChangeOutcome outcome, uint16_t code) {
    DbStatus.ok = false;
    DbStatus.code = code;
    return {outcome, code};
}

CatalogChange Unchanged(ChangeOutcome outcome) {
    return {outcome, 0};
}

// The code of the first failure of a sequence: later calls (the undo, the
// checks of what the table holds) overwrite DbStatus.
class FirstFailure {
  public:
    void Note() {
        if (!DbStatus.ok && code_ == 0) code_ = DbStatus.code;
    }
    CatalogChange Failed() const { return Refused(ChangeOutcome::failed, code_); }

  private:
    uint16_t code_ = 0;
};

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
              FirstFailure& failure, bool* duplicate = nullptr) {
    KeyAdd(table, k, number, key);
    if (DbStatus.ok) return true;
    failure.Note();
    if (DbStatus.code == DbCode::duplicateKey) {
        if (duplicate) *duplicate = true;
        return false;
    }
    return EntryPresent(table, k, number, key);
}

// Takes the entry out; true when it is absent afterwards (also when it was
// missing already).
bool EntryRemove(DbTable* table, int k, RecordNumber number, const KeyString& key,
                 FirstFailure& failure) {
    KeyDelete(table, k, number, key);
    if (DbStatus.ok || DbStatus.code == DbCode::keyToRemoveNotFound) return true;
    failure.Note();
    return !EntryPresent(table, k, number, key);
}

// Whether a key that refuses duplicates already holds `key` for another
// record. Asked before anything changes, so that the usual refusal, a name
// that is taken, leaves nothing to undo.
enum class KeyUse { free, taken, unknown };

KeyUse KeyTaken(DbTable* table, int k, RecordNumber number, const KeyString& key,
                FirstFailure& failure) {
    if (table->descriptors[k].duplicatesAllowed) return KeyUse::free;
    RecordNumber found = 0;
    KeyFind(table, k, found, key);
    if (DbStatus.ok) return found == number ? KeyUse::free : KeyUse::taken;
    if (DbStatus.code == DbCode::keyNotFound) return KeyUse::free;
    failure.Note();
    return KeyUse::unknown;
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
template <class Record>
bool UndoEntries(DbTable* table, RecordNumber number, const Record& before, const Record& after,
                 const EntryLog& log, FirstFailure& failure) {
    for (size_t i = 1; i < log.removed.size(); ++i) {
        const int m = static_cast<int>(i);
        if (log.added[i] && !EntryRemove(table, m, number, Key(after, m), failure)) return false;
        if (log.removed[i] && !EntryAdd(table, m, number, Key(before, m), failure)) return false;
    }
    return true;
}

// Reads the slot and tells whether it still holds `kept`: done when it does
// and is in use.
template <class Record>
CatalogChange KeptCheck(DbTable* table, RecordNumber number, const Record& kept, Record& stored) {
    if (number <= 0) return Unchanged(ChangeOutcome::notInUse);
    if (!Read(table, number, stored)) return Refused(ChangeOutcome::failed, DbStatus.code);
    if (!(stored == kept)) return Unchanged(ChangeOutcome::stale);
    if (kept.status != 0) return Unchanged(ChangeOutcome::notInUse);
    return Unchanged(ChangeOutcome::done);
}

// Writes `record` into slot `number`; true when the slot holds it afterwards.
template <class Record>
bool SlotWrite(DbTable* table, RecordNumber number, const Record& record, FirstFailure& failure) {
    const auto bytes = record.Encode();
    RecordPut(table, number, bytes);
    if (DbStatus.ok) return true;
    failure.Note();
    Record now;
    return Read(table, number, now) && now == record;
}

template <class Record>
CatalogChange Store(DbTable* table, Record record, RecordNumber& number) {
    record.status = 0;
    const Record none;
    const auto bytes = record.Encode();
    FirstFailure failure;
    number = 0;
    const int keyCount = TableKeyCount(table);
    for (int n = 1; n <= keyCount; ++n) {
        const KeyUse use = KeyTaken(table, n, 0, Key(record, n), failure);
        if (use == KeyUse::taken) return Refused(ChangeOutcome::duplicate, DbCode::duplicateKey);
        if (use == KeyUse::unknown) return failure.Failed();
    }
    const int32_t countBefore = RecordCount(table);
    RecordAdd(table, number, bytes);
    if (!DbStatus.ok) {
        failure.Note();
        // Taken after all when the table counts one more record holding it.
        Record now;
        const bool added = number > 0 && RecordCount(table) == countBefore + 1 &&
                           Read(table, number, now) && now == record;
        if (!added) {
            number = 0;
            return failure.Failed();
        }
    }

    EntryLog log(keyCount);
    for (int n = 1; n <= keyCount; ++n) {
        bool duplicate = false;
        if (EntryAdd(table, n, number, Key(record, n), failure, &duplicate)) {
            log.added[n] = true;
            continue;
        }
        const RecordNumber added = number;
        number = 0;
        if (!UndoEntries(table, added, none, record, log, failure)) return failure.Failed();
        const int32_t countNow = RecordCount(table);
        RecordDelete(table, added);
        if (!DbStatus.ok) {
            failure.Note();
            if (RecordCount(table) != countNow - 1) return failure.Failed();
        }
        return duplicate ? Refused(ChangeOutcome::duplicate, DbCode::duplicateKey)
                         : failure.Failed();
    }
    return Unchanged(ChangeOutcome::done);
}

template <class Record>
CatalogChange Replace(DbTable* table, RecordNumber number, const Record& kept, Record updated,
                      Record& stored) {
    const CatalogChange check = KeptCheck(table, number, kept, stored);
    if (!check.Done()) return check;
    updated.status = 0;

    FirstFailure failure;
    const int keyCount = TableKeyCount(table);
    for (int n = 1; n <= keyCount; ++n) {
        const KeyString newKey = Key(updated, n);
        if (newKey == Key(kept, n)) continue;
        const KeyUse use = KeyTaken(table, n, number, newKey, failure);
        if (use == KeyUse::taken) return Refused(ChangeOutcome::duplicate, DbCode::duplicateKey);
        if (use == KeyUse::unknown) return failure.Failed();
    }
    EntryLog log(keyCount);
    for (int n = 1; n <= keyCount; ++n) {
        const KeyString oldKey = Key(kept, n);
        const KeyString newKey = Key(updated, n);
        if (oldKey == newKey) continue;
        if (!EntryRemove(table, n, number, oldKey, failure)) {
            UndoEntries(table, number, kept, updated, log, failure);
            return failure.Failed();
        }
        log.removed[n] = true;
        bool duplicate = false;
        if (!EntryAdd(table, n, number, newKey, failure, &duplicate)) {
            // The old entry of this index comes back with the others.
            if (!UndoEntries(table, number, kept, updated, log, failure)) return failure.Failed();
            return duplicate ? Refused(ChangeOutcome::duplicate, DbCode::duplicateKey)
                             : failure.Failed();
        }
        log.added[n] = true;
    }
    if (!SlotWrite(table, number, updated, failure)) {
        SlotWrite(table, number, kept, failure);
        UndoEntries(table, number, kept, updated, log, failure);
        return failure.Failed();
    }
    stored = updated;
    return Unchanged(ChangeOutcome::done);
}

template <class Record>
CatalogChange Remove(DbTable* table, RecordNumber number, const Record& kept, Record& stored) {
    const CatalogChange check = KeptCheck(table, number, kept, stored);
    if (!check.Done()) return check;

    const Record none;
    FirstFailure failure;
    const int keyCount = TableKeyCount(table);
    EntryLog log(keyCount);
    for (int n = 1; n <= keyCount; ++n) {
        // An entry already missing is as good as removed.
        if (!EntryRemove(table, n, number, Key(kept, n), failure)) {
            UndoEntries(table, number, kept, none, log, failure);
            return failure.Failed();
        }
        log.removed[n] = true;
    }
    const int32_t countBefore = RecordCount(table);
    RecordDelete(table, number);
    if (!DbStatus.ok) {
        failure.Note();
        if (RecordCount(table) != countBefore - 1) {
            UndoEntries(table, number, kept, none, log, failure);
            return failure.Failed();
        }
    }
    return Unchanged(ChangeOutcome::done);
}

// The walk of a carry-over ran off its album's entries (or found none).
bool WalkEnded() {
    return DbStatus.code == DbCode::keyNotFound || DbStatus.code == DbCode::noNextEntry;
}

}  // namespace

bool SongRead(DbTable* table, RecordNumber number, SongRecord& record) {
    return Read(table, number, record);
}

bool AlbumRead(DbTable* table, RecordNumber number, AlbumRecord& record) {
    return Read(table, number, record);
}

CatalogChange SongStore(DbTable* songs, const SongRecord& record, RecordNumber& number) {
    return Store(songs, record, number);
}

CatalogChange AlbumStore(DbTable* albums, const AlbumRecord& record, RecordNumber& number) {
    return Store(albums, record, number);
}

CatalogChange SongReplace(DbTable* songs, RecordNumber number, const SongRecord& kept,
                          const SongRecord& updated, SongRecord& stored) {
    return Replace(songs, number, kept, updated, stored);
}

CatalogChange AlbumReplace(DbTable* albums, RecordNumber number, const AlbumRecord& kept,
                           const AlbumRecord& updated, AlbumRecord& stored) {
    return Replace(albums, number, kept, updated, stored);
}

CatalogChange SongRemove(DbTable* songs, RecordNumber number, const SongRecord& kept,
                         SongRecord& stored) {
    return Remove(songs, number, kept, stored);
}

CatalogChange AlbumRemove(DbTable* albums, RecordNumber number, const AlbumRecord& kept,
                          AlbumRecord& stored) {
    return Remove(albums, number, kept, stored);
}

bool AlbumKeyStored(DbTable* albums, const AlbumRecord& shown) {
    RecordNumber found = 0;
    KeyFind(albums, 1, found, Key(shown, 1));
    return DbStatus.ok || DbStatus.code != DbCode::keyNotFound;
}

bool SongKeyStored(DbTable* songs, const SongRecord& shown) {
    RecordNumber found = 0;
    KeyFind(songs, 1, found, Key(shown, 1));
    return DbStatus.ok || DbStatus.code != DbCode::keyNotFound;
}

SongRecord FastAddPreset(const AlbumRecord& shown) {
    SongRecord song;
    song.artist.Assign(shown.artist.Text());
    song.album.Assign(shown.albumName.Text());
    return song;
}

CatalogChange SongFastAdd(DbTable* songs, SongRecord& preset, std::string_view title,
                          RecordNumber& number) {
    number = 0;
    if (title.empty()) return Refused(ChangeOutcome::failed, 0);
    preset.status = 0;
    preset.name.Assign(MoveLeadingArticle(title, decltype(preset.name)::capacity));
    return SongStore(songs, preset, number);
}

RenameCarryResult AlbumRenameCarry(DbTable* songs, const AlbumRecord& before,
                                   const AlbumRecord& after) {
    RenameCarryResult result;
    if (before.albumName == after.albumName && before.artist == after.artist) return result;

    // Gathered first: rewriting a song moves it in index 3, which would
    // disturb a walk that changed songs as it went.
    SongRecord probe;
    probe.album = before.albumName;
    const KeyString albumKey = Key(probe, 3);
    std::vector<std::pair<RecordNumber, SongRecord>> songsOfAlbum;
    RecordNumber number = 0;
    KeyString key = albumKey;
    KeyFind(songs, 3, number, key);
    while (DbStatus.ok && key == albumKey) {
        SongRecord song;
        if (!SongRead(songs, number, song)) {
            // Whether it is a song of the album is unknown: not counted.
            result.walkComplete = false;
            result.code = DbStatus.code;
        } else if (song.status == 0 && song.album == before.albumName &&
                   song.artist == before.artist) {
            songsOfAlbum.push_back({number, song});
        }
        KeyNext(songs, 3, number, key);
    }
    if (!DbStatus.ok && !WalkEnded() && result.walkComplete) {
        result.walkComplete = false;
        result.code = DbStatus.code;
    }

    for (const auto& [at, song] : songsOfAlbum) {
        SongRecord renamed = song;
        renamed.artist = after.artist;
        renamed.album = after.albumName;
        SongRecord stored;
        if (SongReplace(songs, at, song, renamed, stored).Done())
            ++result.songsChanged;
        else
            ++result.songsUnchanged;
    }
    return result;
}
