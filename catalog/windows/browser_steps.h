// What the Song Found and Album Information browsers do alike, whichever
// record they show: a step of Prev or Next with its "End of Search", the
// record read for showing, finding it again after Rebuild Databases,
// following an edited record to its new entry, and standing on what a slot
// holds now when a change found it changed.
#pragma once

#include "catalog/records/catalog_records.h"
#include "catalog/windows/browse_position.h"
#include "engine/tables/db_table.h"

// A step forwards (direction > 0) or backwards (direction < 0). When there is
// no entry in that direction the beep sounds and "End of Search" is shown:
// the window keeps showing its record while the position stands outside the
// index. True when the position moved.
bool BrowserStep(DbTable* table, BrowsePosition& position, int direction);

// The record of slot `number` as a browser shows it: an unreadable slot is
// shown empty and treated as a slot not in use (status -1), with the error
// tone and "Unable to read Song database!" (or Album).
SongRecord BrowserSongRead(DbTable* table, RecordNumber number);
AlbumRecord BrowserAlbumRead(DbTable* table, RecordNumber number);

// After the table was rebuilt, which numbers the records anew: puts the
// position back on the record `kept` by its key in the unique index 1 (a
// record shown from a free slot is gone, see PositionRefind). True when the
// record found is stored now with other values than `kept`: `stored`
// receives them and the position takes their key, for the window to show
// them. False when it is as kept (the lines keep what the user may have
// typed) or gone.
bool BrowserRefind(DbTable* table, BrowsePosition& position, const SongRecord& kept,
                   SongRecord& stored);
bool BrowserRefind(DbTable* table, BrowsePosition& position, const AlbumRecord& kept,
                   AlbumRecord& stored);

// After an edit changed the record shown from `before` to `after`, which is
// now record `number`: when its key in the index walked changed, the
// position follows it to its new entry; otherwise it stays as it was, outside
// the index included.
void BrowserFollow(BrowsePosition& position, RecordNumber number, const SongRecord& before,
                   const SongRecord& after);
void BrowserFollow(BrowsePosition& position, RecordNumber number, const AlbumRecord& before,
                   const AlbumRecord& after);

// After an Edit or a removal found the slot holding another record than the
// one shown (changed elsewhere): the position stands on `stored`, the slot's
// record now, which the window then shows, so that the next step walks on
// from it.
void BrowserStandOn(BrowsePosition& position, const SongRecord& stored);
void BrowserStandOn(BrowsePosition& position, const AlbumRecord& stored);
