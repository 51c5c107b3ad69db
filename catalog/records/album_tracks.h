// The songs of an album, as its track list shows them: every song whose
// index-3 key (its Album, upper-cased and space-filled) equals that of the
// album's name and whose Artist is exactly the album's, in song-index-3
// order. Songs of that album name by another artist are skipped, not ended
// at. Only reads: nothing in either table changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"

struct AlbumTrackList {
    // Some song names the album, whatever its artist.
    bool albumNamed = false;
    // The names of the album's songs by its artist, in song-index-3 order.
    std::vector<std::string> names;
    // False when a read or a step of the walk failed; `code` is the engine's
    // answer then, and the songs after that point are missing.
    bool complete = true;
    std::uint16_t code = 0;
};

AlbumTrackList AlbumTracks(DbTable* songs, const AlbumRecord& album);
