// The song and the album one audio file's tags give, made as the entry
// windows make them: every text in code page 437, cut to its field's
// capacity, the article rule on the fields whose lines apply it.
//
// Song: Name the title, Artist the artist (else the album artist), Album the
// album; all three required, all three with the article rule.
// Album: AlbumName the album, Artist the album artist (else the artist), both
// with the article rule; ReleaseDate the year's digits; Category the genre;
// no label, no media, no comments.
//
// A value that code page 437 cannot hold, or that holds a control character
// (a tab, a line break), is never stored changed: the file is skipped with
// the reason. A value longer than its field is cut on a character boundary
// (code page 437 has one byte per character) and named in `cut`.
#pragma once

#include <string>
#include <vector>

#include "catalog/records/catalog_records.h"
#include "tools/cadenzo_tool/audio_tags.h"

struct ScanRecords {
    bool skipped = false;
    std::string reason;  // when skipped: "no title", "artist has characters outside ..."
    SongRecord song;
    AlbumRecord album;
    std::vector<std::string> cut;  // "title to 50 characters", in field order
};

ScanRecords ScanRecordsMake(const AudioTags& tags);
