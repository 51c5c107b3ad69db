// Record operations: a record is an opaque block of the table's record length
// L stored in slot n at offset n * L of the data file.
//
// Every operation takes the size of the caller's buffer and refuses (10190) a
// table whose record length exceeds it. On a journaled table RecordAdd and
// RecordDelete either complete, with a journal of 1 byte, or roll back
// (10001, 10002); a failure after the commit point (its truncation) leaves
// the change in place and the journal to be settled before the next change.
#pragma once

#include <cstdint>
#include <span>

#include "engine/tables/db_table.h"

void RecordAdd(DbTable* table, RecordNumber& number, std::span<const std::uint8_t> buffer);
void RecordGet(DbTable* table, RecordNumber number, std::span<std::uint8_t> buffer);
void RecordPut(DbTable* table, RecordNumber number, std::span<const std::uint8_t> buffer);
void RecordDelete(DbTable* table, RecordNumber number);
std::int32_t RecordCount(DbTable* table);
