// The position of one browser window in one index of a table.
//
// The engine keeps a single current position per index, shared by every
// window and report that walks it. A browser therefore keeps its own position
// (the entry it shows, or "outside" after a step ran off an end) and puts the
// engine back onto it before every step, so that several browsers, reports
// and track lists on the same index never disturb one another.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/index/key_string.h"
#include "engine/tables/db_table.h"

struct BrowsePosition {
    KeyNumber keyNumber = 0;
    RecordNumber recordNumber = 0;
    KeyString keyString;
    // The last step ran off an end: the next step forwards yields the first
    // entry, the next step backwards the last. recordNumber and keyString
    // still name the entry shown.
    bool outside = false;
};

// The first entry at or after `searchKey` in the position's index. On success
// the position is on that entry; on failure it is unchanged. DbStatus tells
// the engine's answer.
bool PositionSearch(DbTable* table, BrowsePosition& position, std::string_view searchKey);

// One step forwards (direction > 0) or backwards (direction < 0) from the
// position's own entry. On success the position is on the new entry; when
// there is none in that direction the position becomes outside and keeps
// naming the entry shown.
bool PositionStep(DbTable* table, BrowsePosition& position, int direction);

// After the table was rebuilt, which numbers the records anew: puts the
// position back on the record whose entry in the unique index 1 is
// `uniqueKey`, with `walkedKey` its key in the position's index, keeping an
// outside position outside. When no record has that key any more (an empty
// key has none) the position names no record (0) and stands outside, so that
// the next step forwards yields the first entry and backwards the last. True
// when the record was found.
bool PositionRefind(DbTable* table, BrowsePosition& position, std::string_view uniqueKey,
                    std::string_view walkedKey);

// After the entry shown was removed: moves to its neighbour after it
// (direction > 0) or before it (direction < 0). When there is none the
// position becomes outside and keeps naming the removed entry.
bool PositionNear(DbTable* table, BrowsePosition& position, int direction);
