// Every change of the catalogue: storing, replacing and removing a song or an
// album together with its index entries, the songs Fast Add stores for an
// album, and the carry-over of an album's new name and artist to its songs.
// The windows and the maintenance tool gather values, call one of these and
// show the outcome; none of them talks to the engine about a change itself.
//
// A record in use has status 0 and exactly one entry per index, built by
// SongKey or AlbumKey. On a journaled table every change of one table is one
// engine unit (table_unit.h): its record and key operations reach the disk
// together at the unit's commit point, and a failure or a refused entry takes
// all of them back, so that the table holds the complete new state or the
// state it found, also after a crash at any moment. A key that is taken
// already (a duplicate) is found out before anything changes; a slot that no
// longer holds what the caller showed is left alone. (Only when the unit's
// last step, the journal's truncation, fails and so does its repair can a
// change stand that was reported as failed: the engine settles the journal
// at the next change or open.)
//
// Record contents are not journaled, so an edit that changes an index key
// never writes the new contents over the old ones: a first unit stores them
// in a slot of their own, moves every entry there and deletes the old record;
// a second unit moves them back into the old slot, which the first left at
// the head of the free chain. The record keeps its number and with it its
// place among equal keys (the track order of an album). Only when the second
// unit fails, or a crash cuts it off, does the complete edit stay under the
// interim number; the outcome names the number the record ends with. With
// no free slot the interim one is new, and it stays behind, free, at the end
// of the data file. An edit that changes no key rewrites the record in place
// (one write, one commit).
//
// On a table without journal (the tool's bulk import) there is no unit: the
// operations are made one by one, and a failure takes back those already
// made as far as the engine lets it.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"

enum class ChangeOutcome : std::uint8_t {
    done,       // stored, replaced or removed
    duplicate,  // index 1 already holds this key (song: name on album; album: name by artist)
    failed,     // the engine failed; nothing changed
    stale,      // the slot no longer holds the copy the caller showed; nothing changed
    notInUse,   // the caller's copy is a free slot, or names no record (0); nothing changed
};

struct CatalogChange {
    ChangeOutcome outcome = ChangeOutcome::done;
    // The engine's code behind a duplicate (10230) or a failure (the first
    // failing call's); 0 otherwise. DbStatus holds the same after those two.
    std::uint16_t code = 0;
    // The record's number after a done store or replace (0 otherwise).
    RecordNumber number = 0;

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
// `updated` (stored with status 0) with the index entries of the new keys.
// The slot is read first: when it no longer equals `kept`, `stored` receives
// what it holds and nothing is changed (stale). On a refused or failed change
// the record and its entries stay as they were. When done, `stored` receives
// the new contents and the outcome's number is the record's: `number`, or
// the interim slot in the rare case described above. An entry of `kept`
// already missing from its index is as good as removed.
CatalogChange SongReplace(DbTable* songs, RecordNumber number, const SongRecord& kept,
                          const SongRecord& updated, SongRecord& stored);
CatalogChange AlbumReplace(DbTable* albums, RecordNumber number, const AlbumRecord& kept,
                           const AlbumRecord& updated, AlbumRecord& stored);

// Removes record `number` with the index entries computed from `kept`, after
// the same check as the replacements (stale when the slot differs). An entry
// already missing is as good as removed.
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
// kept, Artist and Album the new ones), which keeps its number and so the
// album's track order; a song whose new key collides with another song's, or
// whose change fails, is left as it was and counted.
RenameCarryResult AlbumRenameCarry(DbTable* songs, const AlbumRecord& before,
                                   const AlbumRecord& after);
