// The engine sequences that store, change and remove a song with its three
// index entries, each undone as far as it got when a step is refused.
//
// A stored song has status 0 and exactly one entry per index, built by
// SongKey. Every sequence leaves either the complete new state or the state
// it found; only when an undo step itself fails can a song be left with some
// of its entries (the maintenance tool's check reports it as incomplete).
#pragma once

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"

enum class SongChange {
    done,       // stored, changed or removed
    duplicate,  // index 1 already holds this name on this album; nothing changed
    failed,     // the engine failed; what was done has been undone where it could be
    stale,      // the slot no longer holds the kept record; nothing changed
    notInUse,   // the kept record is a free slot; nothing changed
};

// Reads record `number`. False when the read failed.
bool SongRead(DbTable* table, RecordNumber number, SongRecord& record);

// Adds `record` (its status must be 0) and its index entries; `number`
// receives the new record number.
SongChange SongStore(DbTable* table, const SongRecord& record, RecordNumber& number);

// Removes record `number`, which the caller showed as `kept`. The slot is read
// first: when it no longer equals `kept`, `stored` receives what it holds and
// nothing is changed (stale).
SongChange SongRemove(DbTable* table, RecordNumber number, const SongRecord& kept,
                      SongRecord& stored);

// Rewrites record `number` from `kept` to `updated`, replacing the index
// entries whose key changes. Stale as for SongRemove. On a refused or failed
// entry every index touched gets its old entry back and the record is left.
SongChange SongReplace(DbTable* table, RecordNumber number, const SongRecord& kept,
                       const SongRecord& updated, SongRecord& stored);
