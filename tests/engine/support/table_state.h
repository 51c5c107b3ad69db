// What a table holds as its user sees it, for tests that compare a table
// before and after a change: the records in use with their contents, the
// free chain of record slots, and every key's entries in key order.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/tables/db_table.h"

struct TableState {
    std::map<RecordNumber, std::vector<std::uint8_t>> records;
    std::vector<RecordNumber> chain;  // free record slots from the head
    std::int32_t freeCount = 0;
    std::vector<std::vector<std::pair<std::string, RecordNumber>>> keys;  // key 1 first
    bool operator==(const TableState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TableState& s);

// Reads the state through the engine's own operations (so that it is what
// the table looks like from inside an open unit, too). The free chain is
// followed for at most as many links as there are slots. Every key's
// search path is started again from its first entry.
TableState TableStateOf(DbTable* table);
