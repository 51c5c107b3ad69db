// The index entries of a rebuilt table and the records it removes as
// duplicates, exactly as inserting every record's keys in record order gives
// them: key by key (1 to keyCount), record by record (1 to n), each record
// not yet removed gets its entry; a key without duplicates refuses an entry
// equal to one already there, and the refused record is removed from every
// key (the lowest record number of equal keys stays).
//
// Invariants of the result: each key's entries are in CompareKeys order and
// name exactly the records kept; the removed records are listed in the order
// the record-order insertion removes them (by key, then by record number),
// each with the key that refused it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/index/index_bulk_build.h"
#include "engine/tables/db_table.h"
#include "engine/tables/table_rebuild.h"

struct RebuildRemoval {
    RecordNumber record;
    KeyNumber key;     // the key that refused it
    std::string text;  // that key's text
};

struct RebuildKeySet {
    // Per key (element k - 1 for key k): the counted key texts of every
    // record that reached the key's turn, at a stride of key length + 1.
    std::vector<std::vector<std::uint8_t>> texts;
    // Per key: the entries of the records kept, in CompareKeys order.
    std::vector<std::vector<BulkEntry>> entries;
    std::vector<RebuildRemoval> removals;
};

// The records are the new table's, numbered 1..count at `recordLength` bytes
// each from `records`. Returns DbStatus.ok: 10125 when a key text, cut to 100
// characters, is longer than its key (the insertion would refuse it).
bool RebuildKeysCompute(const std::uint8_t* records, std::int32_t count, std::int32_t recordLength,
                        std::span<const KeyDescription> keys, const KeyBuilder& builder,
                        RebuildKeySet& result);
