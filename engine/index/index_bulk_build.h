// A key's B-tree built bottom up from its entries, and the index file written
// whole from such trees (the table rebuild).
//
// Invariants of the trees built: the entries appear in the order given (which
// must be ascending CompareKeys order, without equal entries); every page but
// the root holds 31 to 62 items, all leaves lie at one depth, and pages are
// filled as far as those limits allow, the items of a level spread evenly
// over its pages. Pages are numbered from 1 in the order they are built
// (leaves first, the root last); nothing is on the free chain.
//
// The index file is written row by row in large blocks: row 0 holds every key
// header, row p page p of every key that has one; the rest of a row is zero.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/files/db_file.h"
#include "engine/tables/db_table.h"

// One entry: its key in counted form (length byte first, at most the key
// length) and its record number.
struct BulkEntry {
    const std::uint8_t* key;
    RecordNumber record;
};

// A built tree: pages in disk form, page p at (p - 1) * page length, each
// zero beyond its used part.
struct BulkTree {
    std::vector<std::uint8_t> pages;
    std::int32_t pageCount = 0;
    std::int32_t root = 0;  // 0 for an empty tree
    std::int32_t entries = 0;
};

// Builds the tree of one key of the given key length from its entries.
void IndexBulkBuild(std::span<const BulkEntry> entries, int keyLength, BulkTree& tree);

// Writes a whole index file: row 0 with the key headers of `descriptors`
// (1..keyCount; their page length, column, duplicates flag and key length set,
// the rest taken from the trees), then the rows of pages. The descriptors get
// the trees' root, page count and entry count. Returns DbStatus.ok.
bool IndexBulkWrite(DbFile& file, std::vector<KeyDescriptor>& descriptors,
                    std::span<const BulkTree> trees, std::int32_t rowWidth);
