// Every change of the catalogue: storing, replacing and removing a song or an
// album together with its index entries, the songs Fast Add stores for an
// album, and the carry-over of an album's new name and artist to its songs.
// The windows and the maintenance tool gather values, call one of these and
// show the outcome; none of them talks to the engine about a change itself.
//
// A record in use has status 0 and exactly one entry per index, built by
// SongKey or AlbumKey. Every function works on one table and leaves either
// the complete new state or the state it found. A key that is taken already
// (a duplicate) is found out before anything changes; a failed call ends
// with every step undone; a slot that no longer holds what the caller showed
// is left alone. Only when an undo step itself fails can a record be left with
// some of its entries (the tool's check reports it as incomplete, a rebuild
// mends it).
//
// The engine can report a failure after a change took effect (when the step
// that ends its journal fails, the change stands). Each step therefore
// judges from what the table holds afterwards whether it happened, so that a
// sequence goes on, or is undone, from the true state.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"

enum class ChangeOutcome : std::uint8_t {
    done,       // stored, replaced or removed
    duplicate,  // index 1 already holds this key (song: name on album; album: name by artist)
    failed,     // the engine failed; what was done has been undone where it could be
    stale,      // the slot no longer holds the copy the caller showed; nothing changed
    notInUse,   // the caller's copy is a free slot, or names no record (0); nothing changed
};

struct CatalogChange {
    ChangeOutcome outcome = ChangeOutcome::done;
    // The engine's code behind a duplicate (10230) or a failure (the first
    // failing call's); 0 otherwise. DbStatus holds the same after those two.
    std::uint16_t code = 0;

    bool Done() const { return outcome == ChangeOutcome::done; }
};

// Reads record `number`. False when the read failed.
bool SongRead(DbTable* table, RecordNumber number, SongRecord& record);
bool AlbumRead(DbTable* table, RecordNumber number, AlbumRecord& record);

// Adds the record with status 0 and its index entries; `number` receives the
// new record number (0 unless done).
CatalogChange SongStore(DbTable* songs, const SongRecord& record, RecordNumber& number);
CatalogChange AlbumStore(DbTable* albums, const AlbumRecord& record, RecordNumber& number);

// Rewrites record `number` from `kept` (the copy the caller showed) to
// `updated` (stored with status 0), replacing the index entries whose key
// changes. The slot is read first: when it no longer equals `kept`, `stored`
// receives what it holds and nothing is changed (stale). On a refused or
// failed entry every index touched gets its old entry back and the record
// keeps its old bytes.
CatalogChange SongReplace(DbTable* songs, RecordNumber number, const SongRecord& kept,
                          const SongRecord& updated, SongRecord& stored);
CatalogChange AlbumReplace(DbTable* albums, RecordNumber number, const AlbumRecord& kept,
                           const AlbumRecord& updated, AlbumRecord& stored);

// Removes record `number` with the index entries computed from `kept`, after
// the same check as the replacements (stale when the slot differs).
CatalogChange SongRemove(DbTable* songs, RecordNumber number, const SongRecord& kept,
                         SongRecord& stored);
CatalogChange AlbumRemove(DbTable* albums, RecordNumber number, const AlbumRecord& kept,
                          AlbumRecord& stored);

// False only when album index 1 holds no entry for the name and artist of
// `shown` (the engine's answer 10200); any other answer counts as stored.
bool AlbumKeyStored(DbTable* albums, const AlbumRecord& shown);
// The same for song index 1 and the name and album of `shown`: true when
// SongStore would refuse it as a duplicate. DbStatus tells a failed lookup.
bool SongKeyStored(DbTable* songs, const SongRecord& shown);

// The song Fast Add starts from for the album shown: Artist and Album are the
// album's, Name empty, status 0.
SongRecord FastAddPreset(const AlbumRecord& shown);
// Stores the song `preset` with Name := `title` after the article rule, as
// SongStore does; `preset` keeps the name taken. An empty title stores
// nothing and fails with code 0.
CatalogChange SongFastAdd(DbTable* songs, SongRecord& preset, std::string_view title,
                          RecordNumber& number);

struct RenameCarryResult {
    int songsChanged = 0;    // songs rewritten with the new name and artist
    int songsUnchanged = 0;  // songs of the album left exactly as they were
    // False when a step of the walk failed: songs after that point were not
    // reached and are not counted. `code` is the engine's answer then.
    bool walkComplete = true;
    std::uint16_t code = 0;
};

// Carries an album's change of name or artist from `before` to `after` over
// to its songs: every song whose index-3 key equals that of the old name and
// whose stored Album and Artist are exactly the old ones, others skipped. The
// songs are gathered first, then each is rewritten as one SongReplace (Name
// kept, Artist and Album the new ones); a song whose new key collides with
// another song's, or whose change fails, is left as it was and counted.
RenameCarryResult AlbumRenameCarry(DbTable* songs, const AlbumRecord& before,
                                   const AlbumRecord& after);
