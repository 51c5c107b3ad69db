// The consistency check of one open catalogue table: the index checker on
// every key, then the data against the indexes.
//
// Slots: a slot off the free chain with status 0 is a record in use; off the
// chain with a non-zero status it is a leaked slot (a removal cut short); a
// slot on the chain whose status is 0 is damage. Every index entry must name
// a record in use whose key, built by the table's key builder, equals the
// entry; every record in use must have exactly one entry per key. A record
// lacking some entries (a save cut short) and a leaked slot are incomplete:
// a rebuild repairs them. Everything else found is damage.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/records/table_definitions.h"
#include "engine/tables/db_table.h"

struct CheckFinding {
    enum class Kind { damage, incomplete, note };
    Kind kind;
    std::string text;
};

struct TableCheckResult {
    std::vector<CheckFinding> findings;
    bool Has(CheckFinding::Kind kind) const;
};

// Describes a record in words for a finding ("song 'Help' by ...").
using RecordDescriber = std::function<std::string(const std::uint8_t* record)>;

TableCheckResult TableCheck(DbTable* table, const CatalogTableDefinition& definition,
                            const RecordDescriber& describe);
