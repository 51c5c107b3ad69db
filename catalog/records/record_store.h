// Storing and removing a catalogue record together with its index entries,
// as the entry windows and the maintenance tool do it.
#pragma once

#include <cstdint>
#include <span>

#include "catalog/records/table_definitions.h"
#include "engine/tables/db_table.h"

// Status 0 is written into the record, RecordAdd stores it, then KeyAdd runs
// for every key with the key text of the table's key builder. When a key
// refuses its entry (10230 for a duplicate in a key without duplicates), the
// entries already added and the record are removed again, and DbStatus keeps
// the refusing key's code. Returns DbStatus.ok.
bool CatalogRecordStore(DbTable* table, const CatalogTableDefinition& definition,
                        std::span<std::uint8_t> record, RecordNumber& number);
