// The search both Find windows make: in the index of the first field filled
// in, or, with every field empty, in the index of the window's previous
// search (none in a new window), the first entry at or after the values
// typed.
#pragma once

#include <initializer_list>
#include <string_view>

#include "catalog/windows/browse_position.h"
#include "engine/tables/db_table.h"

// The number of the first field of `filled` that is filled in (1 upwards);
// `previous` when none is.
KeyNumber FindIndexChoose(std::initializer_list<bool> filled, KeyNumber previous);

// The first entry at or after `searchKey` in the index `search.keyNumber`:
// on success `search` is on it. With no index (0) or nothing at or after
// the key the beep sounds, "No match found" is shown, `search` keeps what it
// held, and the result is false.
bool FindSearch(DbTable* table, BrowsePosition& search, std::string_view searchKey);
