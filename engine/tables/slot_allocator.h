// The slot allocator shared by record slots (file 0) and index pages (file k).
//
// Invariants: a free slot holds in its first 4 bytes the number of the next
// free slot, or -1 at the end of the chain; the descriptor holds the head, the
// free count and the highest slot number. A failed allocation leaves all
// three as they were.
//
// Journal protocol (journaled tables): the first slot an operation takes from
// a file's free chain is covered by that file's HeaderImageEntry, whose
// successor is the taken slot's old link. When the file's header has already
// been journaled in the operation, SlotAllocate itself appends, before it
// returns, a relinking HeaderImageEntry for the slot it takes: its image names
// the slot as the head and its successor is the slot's link. The rollback
// takes a file's header from the first entry for that file and only relinks
// for the later ones, so every slot taken gets its link back and the header
// ends as it was before the operation. Callers must not write into a slot
// taken from a free chain before the journal has been committed (the page
// cache marks such a page journaled). Inside a unit links are pending until
// the unit's commit, and slots the unit freed itself are treated apart (see
// slot_allocator.cpp).
#pragma once

#include <cstdint>

#include "engine/tables/db_table.h"

// Position of slot s of file f: s * L in the data file, s * W + column(k) in
// the index file. 64-bit.
std::int64_t SlotOffset(const DbTable& table, int file, std::int32_t slot);

// Takes the free-chain head or a new slot; 0 and a failure in DbStatus when it
// fails (10170 for a damaged chain, 10075 when the slot would lie beyond
// 2^31 - 1 bytes). For a key, a new slot beyond the row count first appends a
// zero-filled row to the index file.
std::int32_t SlotAllocate(DbTable& table, int file);

// Writes the current head into slot s; on success s becomes the head and the
// free count grows by one.
void SlotFree(DbTable& table, std::int32_t slot, int file);
