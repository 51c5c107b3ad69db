// The two global hand-over records that carry a found song or album from a
// search window to the browser it opens. Each write replaces every field; the
// reader takes the values when it opens.
#pragma once

#include <cstdint>

#include "catalog/records/counted_string.h"

struct SongHandOverRecord {
    CountedString<50> name;
    CountedString<50> artist;
    CountedString<50> album;
    uint16_t keyNumber = 0;
    int32_t recordNumber = 0;
};

struct AlbumHandOverRecord {
    CountedString<50> albumName;
    CountedString<50> artist;
    uint16_t keyNumber = 0;
    int32_t recordNumber = 0;
    // 1: position on the first album at or after the key; 0: exact lookup.
    uint8_t searchMode = 0;
};

extern SongHandOverRecord SongHandOver;
extern AlbumHandOverRecord AlbumHandOver;
