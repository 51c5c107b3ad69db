/*
 * Moves a browser's position and reads the records it names, for songs and albums through the same
 * templates. The public overloads forward to these, and the overloaded Read picks the table's own
 * reader. Keys are rebuilt from record values for the index being walked, so the position, table
 * and record passed in must belong together. Nothing here writes to a table.
 */
#include "catalog/windows/browser_steps.h"

#include <string>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/windows/catalog_messages.h"

namespace {

bool Read(DbTable* table, RecordNumber number, SongRecord& record) {
    return SongRead(table, number, record);
}

bool Read(DbTable* table, RecordNumber number, AlbumRecord& record) {
    return AlbumRead(table, number, record);
}

// A slot that cannot be read is shown empty with a non-zero status, so that
// Edit and Remove leave it alone, and the user is told why the fields are
// empty rather than left to take them for a blank record stored there.
template <class Record>
Record Shown(DbTable* table, RecordNumber number, const char* unreadable) {
    Record record;
    if (!Read(table, number, record)) {
        // Starts again from an empty record, so that nothing a failed read may have left behind is
        // shown. The status of -1 also makes Refind treat the record as gone.
        record = Record();
        record.status = -1;
        ErrorBeep();
        ErrorShow({unreadable});
    }
    return record;
}

template <class Record>
bool Refind(DbTable* table, BrowsePosition& position, const Record& kept, Record& stored) {
    const int k = position.keyNumber;
    // Only a record with status 0 has a key to look up. For the empty key PositionRefind sets
    // record number 0 and outside, and returns false.
    const std::string uniqueKey = kept.status == 0 ? RecordKey(kept, 1) : "";
    if (!PositionRefind(table, position, uniqueKey, RecordKey(kept, k))) return false;
    // By now the position already has the new record number with the kept key, which is right for
    // an unchanged record.
    if (!Read(table, position.recordNumber, stored) || stored == kept) return false;
    // The record was found by its unique key, but its key in the walked index may differ from the
    // kept one. The next step has to start from the stored entry.
    position.keyString = KeyString(RecordKey(stored, k));
    return true;
}

template <class Record>
void Follow(BrowsePosition& position, RecordNumber number, const Record& before,
            const Record& after) {
    // The number is taken over even when the key is unchanged, because the test below returns
    // early.
    position.recordNumber = number;
    const int k = position.keyNumber;
    // With an equal key, outside is preserved: after Next ran off the end, Prev still yields the
    // last entry. A changed key clears it, so the next step starts from the new entry.
    if (RecordKey(after, k) == RecordKey(before, k)) return;
    position.keyString = KeyString(RecordKey(after, k));
    position.outside = false;
}

template <class Record>
void StandOn(BrowsePosition& position, const Record& stored) {
    // The record number stays, since the slot is the same and only its contents differ.
    position.keyString = KeyString(RecordKey(stored, position.keyNumber));
    position.outside = false;
}

}  // namespace

bool BrowserStep(DbTable* table, BrowsePosition& position, int direction) {
    if (PositionStep(table, position, direction)) return true;
    ErrorBeep();
    InformationShow({"End of Search"});
    return false;
}

SongRecord BrowserSongRead(DbTable* table, RecordNumber number) {
    return Shown<SongRecord>(table, number, "Unable to read Song database!");
}

AlbumRecord BrowserAlbumRead(DbTable* table, RecordNumber number) {
    return Shown<AlbumRecord>(table, number, "Unable to read Album database!");
}

bool BrowserRefind(DbTable* table, BrowsePosition& position, const SongRecord& kept,
                   SongRecord& stored) {
    return Refind(table, position, kept, stored);
}

bool BrowserRefind(DbTable* table, BrowsePosition& position, const AlbumRecord& kept,
                   AlbumRecord& stored) {
    return Refind(table, position, kept, stored);
}

void BrowserFollow(BrowsePosition& position, RecordNumber number, const SongRecord& before,
                   const SongRecord& after) {
    Follow(position, number, before, after);
}

void BrowserFollow(BrowsePosition& position, RecordNumber number, const AlbumRecord& before,
                   const AlbumRecord& after) {
    Follow(position, number, before, after);
}

void BrowserStandOn(BrowsePosition& position, const SongRecord& stored) {
    StandOn(position, stored);
}

void BrowserStandOn(BrowsePosition& position, const AlbumRecord& stored) {
    StandOn(position, stored);
}
