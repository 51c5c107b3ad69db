// The index checker: verifies every invariant of one key's B-tree and its
// free chain, and reports what it finds. It never changes a file, a page or
// the order of the cache: pages come from the cache when it holds them
// (possibly changed but not yet written), otherwise straight from the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/tables/db_table.h"

struct IndexCheckReport {
    // Violations: order inside pages and across subtrees, page fill (root 1
    // to 62 items, every other page 31 to 62), an entry whose record number
    // is below 1, leaves at different depths,
    // a page reached twice, a page number out of range, a descent deeper than
    // 8 levels, an entry count that differs from the header's, a damaged free
    // chain (link out of range, cycle, length differing from the free count,
    // a free page reachable from the root), a row count below a highest page
    // or beyond the rows the index file holds.
    std::vector<std::string> problems;
    // Pages 1..highest that are neither in the tree nor on the free chain.
    std::vector<std::int32_t> lostPages;
    std::int32_t entries = 0;    // entries counted in the tree
    std::int32_t treePages = 0;  // pages reached from the root
    std::int32_t freePages = 0;  // pages on the free chain
    int depth = 0;               // levels of the tree (0 when empty)

    bool Sound() const { return problems.empty(); }
    bool Clean() const { return problems.empty() && lostPages.empty(); }
    std::string Summary() const;
};

// Checks key k of an open table. Returns DbStatus.ok; a read failure stops
// the check with the file layer's code.
bool IndexCheck(DbTable* table, KeyNumber key, IndexCheckReport& report);
