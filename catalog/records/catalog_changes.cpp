#include "catalog/records/catalog_changes.h"

#include <array>
#include <span>
#include <utility>
#include <vector>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/string_helpers.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_unit.h"

namespace {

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

CatalogChange Done(RecordNumber number) {
    StatusReset();
    return {ChangeOutcome::done, 0, number};
}

// The record and key operations of one change of one table. On a journaled
// table they form one engine unit, begun on construction and ended by
// Commit or Cancel (or, failing both, by the destructor, which cancels):
// the engine holds them in memory, writes them together at the commit and
// takes all of them back when one fails. On a table without journal each
// is made at once, and a failure takes back, newest first, the additions
// and removals of entries and the added record made before it. RecordPut
// and RecordDelete, which cannot be taken back there, are therefore the
// last operations of every change. After a failure later operations are
// skipped.
class TableChange {
  public:
    explicit TableChange(DbTable* table) : table_(table) {
        UnitBegin(table);
        if (DbStatus.ok) {
            inUnit_ = true;
        } else if (DbStatus.code == DbCode::unitNeedsJournal) {
            StatusReset();
        } else {
            Note(UnitStep::none, 0);
        }
    }
    ~TableChange() { Cancel(); }
    TableChange(const TableChange&) = delete;
    TableChange& operator=(const TableChange&) = delete;

    RecordNumber RecordAdded(std::span<const uint8_t> bytes) {
        if (failed_) return 0;
        RecordNumber number = 0;
        RecordAdd(table_, number, bytes);
        if (!Note(UnitStep::recordAdd, 0)) return 0;
        Remember(UnitStep::recordAdd, 0, number, KeyString());
        return number;
    }
    void RecordRewritten(RecordNumber number, std::span<const uint8_t> bytes) {
        if (failed_) return;
        RecordPut(table_, number, bytes);
        Note(UnitStep::recordPut, 0);
    }
    void RecordRemoved(RecordNumber number) {
        if (failed_) return;
        RecordDelete(table_, number);
        Note(UnitStep::recordDelete, 0);
    }
    void EntryAdded(int k, RecordNumber number, const KeyString& key) {
        if (failed_) return;
        KeyAdd(table_, k, number, key);
        if (Note(UnitStep::keyAdd, k)) Remember(UnitStep::keyAdd, k, number, key);
    }
    void EntryRemoved(int k, RecordNumber number, const KeyString& key) {
        if (failed_) return;
        KeyDelete(table_, k, number, key);
        if (Note(UnitStep::keyDelete, k)) Remember(UnitStep::keyDelete, k, number, key);
    }

    // Ends the change; true when all of it is in the table. Otherwise none
    // of it is, and DbStatus holds the first failure.
    bool Commit() {
        if (inUnit_ && !failed_) {
            inUnit_ = false;
            UnitCommit(table_);
            Note(UnitStep::commit, 0);
        }
        if (!failed_) {
            undo_.clear();
            return true;
        }
        Cancel();
        return false;
    }
    // Ends the change and takes back whatever of it was made.
    void Cancel() {
        const DbStatusRecord status = DbStatus;
        if (inUnit_) {
            inUnit_ = false;
            UnitCancel(table_);
        } else {
            // Stops at the first step that fails: a record is left with some
            // of its entries rather than entries with no record.
            for (auto step = undo_.rbegin(); step != undo_.rend(); ++step) {
                if (step->step == UnitStep::recordAdd)
                    RecordDelete(table_, step->number);
                else if (step->step == UnitStep::keyAdd)
                    KeyDelete(table_, step->key, step->number, step->value);
                else
                    KeyAdd(table_, step->key, step->number, step->value);
                if (!DbStatus.ok) break;
            }
        }
        undo_.clear();
        DbStatus = status;
    }

    // The outcome of a failed change: a duplicate when an index refused an
    // entry because its key is taken.
    CatalogChange Failed() const {
        return Refused(
            code_ == DbCode::duplicateKey ? ChangeOutcome::duplicate : ChangeOutcome::failed,
            code_);
    }
    // The key whose entry to remove was missing when that made the change
    // fail; 0 for any other failure.
    int EntryMissing() const {
        return step_ == UnitStep::keyDelete && code_ == DbCode::keyToRemoveNotFound ? key_ : 0;
    }

  private:
    struct Undo {
        UnitStep step;
        int key;
        RecordNumber number;
        KeyString value;
    };

    // A step to take back on a table without journal; the engine takes back
    // those of a unit itself.
    void Remember(UnitStep step, int key, RecordNumber number, const KeyString& value) {
        if (!inUnit_) undo_.push_back({step, key, number, value});
    }
    // Keeps the first failure; returns DbStatus.ok.
    bool Note(UnitStep step, int key) {
        if (DbStatus.ok) return true;
        if (!failed_) {
            failed_ = true;
            step_ = step;
            key_ = key;
            code_ = DbStatus.code;
        }
        return false;
    }

    DbTable* table_;
    bool inUnit_ = false;
    bool failed_ = false;
    UnitStep step_ = UnitStep::none;
    int key_ = 0;
    uint16_t code_ = 0;
    std::vector<Undo> undo_;
};

// Whether a key that refuses duplicates already holds `key` for another
// record. Asked before anything changes, so that the usual refusal, a name
// that is taken, leaves every file as it was.
enum class KeyUse { free, taken, unknown };

KeyUse KeyTaken(DbTable* table, int k, RecordNumber number, const KeyString& key) {
    if (table->descriptors[k].duplicatesAllowed) return KeyUse::free;
    RecordNumber found = 0;
    KeyFind(table, k, found, key);
    if (DbStatus.ok) return found == number ? KeyUse::free : KeyUse::taken;
    if (DbStatus.code == DbCode::keyNotFound) return KeyUse::free;
    return KeyUse::unknown;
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

template <class Record>
CatalogChange Store(DbTable* table, Record record, RecordNumber& number) {
    record.status = 0;
    number = 0;
    const int keyCount = TableKeyCount(table);
    for (int k = 1; k <= keyCount; ++k) {
        const KeyUse use = KeyTaken(table, k, 0, Key(record, k));
        if (use == KeyUse::taken) return Refused(ChangeOutcome::duplicate, DbCode::duplicateKey);
        if (use == KeyUse::unknown) return Refused(ChangeOutcome::failed, DbStatus.code);
    }
    TableChange change(table);
    const RecordNumber added = change.RecordAdded(record.Encode());
    for (int k = 1; k <= keyCount; ++k) change.EntryAdded(k, added, Key(record, k));
    if (!change.Commit()) return change.Failed();
    number = added;
    return Done(added);
}

// Moves record `from`, whose entries are those of `before`, into the slot
// RecordAdd gives it, with the contents and entries of `after`: one change.
// `missing` names the keys whose entry for `before` is known to be absent.
// Returns the new number; 0 when the change failed, or when the slot is not
// `wanted` (if given), in which case nothing more is asked of the change.
template <class Record>
RecordNumber Move(TableChange& change, RecordNumber from, const Record& before, const Record& after,
                  int keyCount, const std::vector<bool>& missing, RecordNumber wanted = 0) {
    const RecordNumber to = change.RecordAdded(after.Encode());
    if (to == 0 || (wanted != 0 && to != wanted)) return 0;
    for (int k = 1; k <= keyCount; ++k) {
        // Removed first, so that an unchanged key of a unique index is free.
        if (!missing[std::size_t(k)]) change.EntryRemoved(k, from, Key(before, k));
        change.EntryAdded(k, to, Key(after, k));
    }
    change.RecordRemoved(from);
    return to;
}

// Makes the change `operations` asks of a TableChange and commits it; when
// it fails because a key lacks the entry it removes, makes it again without
// that entry: an entry already missing is as good as removed. True when
// done; otherwise `failure` holds the outcome of the last attempt.
template <class Operations>
bool ChangeWithMissingEntries(DbTable* table, int keyCount, CatalogChange& failure,
                              const Operations& operations) {
    std::vector<bool> missing(std::size_t(keyCount) + 1);
    for (;;) {
        TableChange change(table);
        operations(change, missing);
        if (change.Commit()) return true;
        const int k = change.EntryMissing();
        if (k == 0 || missing[std::size_t(k)]) {
            failure = change.Failed();
            return false;
        }
        missing[std::size_t(k)] = true;
    }
}

template <class Record>
CatalogChange Replace(DbTable* table, RecordNumber number, const Record& kept, Record updated,
                      Record& stored) {
    const CatalogChange check = KeptCheck(table, number, kept, stored);
    if (!check.Done()) return check;
    updated.status = 0;

    const int keyCount = TableKeyCount(table);
    bool keysChange = false;
    for (int k = 1; k <= keyCount; ++k) {
        const KeyString newKey = Key(updated, k);
        if (newKey == Key(kept, k)) continue;
        keysChange = true;
        const KeyUse use = KeyTaken(table, k, number, newKey);
        if (use == KeyUse::taken) return Refused(ChangeOutcome::duplicate, DbCode::duplicateKey);
        if (use == KeyUse::unknown) return Refused(ChangeOutcome::failed, DbStatus.code);
    }
    if (!keysChange) {
        TableChange change(table);
        change.RecordRewritten(number, updated.Encode());
        if (!change.Commit()) return change.Failed();
        stored = updated;
        return Done(number);
    }

    // The new contents into a slot of their own, with every entry.
    RecordNumber interim = 0;
    CatalogChange failure;
    const bool moved = ChangeWithMissingEntries(
        table, keyCount, failure, [&](TableChange& change, const std::vector<bool>& missing) {
            interim = Move(change, number, kept, updated, keyCount, missing);
        });
    if (!moved) return failure;
    stored = updated;

    // Back into the old slot, now the head of the free chain. Should
    // RecordAdd give another one, or the change fail, the record stays
    // complete in the interim slot.
    TableChange change(table);
    const std::vector<bool> none(std::size_t(keyCount) + 1);
    if (Move(change, interim, updated, updated, keyCount, none, number) != 0 && change.Commit())
        return Done(number);
    change.Cancel();
    return Done(interim);
}

template <class Record>
CatalogChange Remove(DbTable* table, RecordNumber number, const Record& kept, Record& stored) {
    const CatalogChange check = KeptCheck(table, number, kept, stored);
    if (!check.Done()) return check;
    const int keyCount = TableKeyCount(table);
    CatalogChange failure;
    const bool removed = ChangeWithMissingEntries(
        table, keyCount, failure, [&](TableChange& change, const std::vector<bool>& missing) {
            for (int k = 1; k <= keyCount; ++k)
                if (!missing[std::size_t(k)]) change.EntryRemoved(k, number, Key(kept, k));
            change.RecordRemoved(number);
        });
    if (!removed) return failure;
    return Done(0);
}

// False only when index 1 holds no entry for the key of `shown`.
template <class Record>
bool KeyStored(DbTable* table, const Record& shown) {
    RecordNumber found = 0;
    KeyFind(table, 1, found, Key(shown, 1));
    return DbStatus.ok || DbStatus.code != DbCode::keyNotFound;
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
    return KeyStored(albums, shown);
}

bool SongKeyStored(DbTable* songs, const SongRecord& shown) {
    return KeyStored(songs, shown);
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
