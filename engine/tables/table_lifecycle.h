// Creating, opening, closing and flushing tables, and the list of open tables.
//
// Invariants: a table is in OpenTableList exactly from a successful TableOpen
// to its TableClose, and its data file is locked for that time. A failed
// create leaves no file of the table; a failed open leaves nothing open and
// deletes a journal it created. A table without journal is marked in use on
// disk from its first change until a flush or close has made everything it
// guards durable; a journaled table has nothing pending between operations.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/tables/db_table.h"

// Creates the files of a new, empty table and leaves them closed. An existing
// table of that name is replaced, but only once every argument has been
// checked, and never while a program holds it open (9905). keyDescriptions
// must hold at least keyCount entries.
void TableCreate(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                 std::span<const KeyDescription> keyDescriptions);

// TableCreate for a table that must not exist yet: the data file is created
// exclusively, so a data file of that name, even one another program makes
// at the same moment, is refused (9906) and nothing of it is touched. The
// new data file stays locked until the table is complete; a stale index or
// journal of the name is then replaced.
void TableCreateNew(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                    std::span<const KeyDescription> keyDescriptions);

// Opens a table for reading and writing; table := the open table, or nullptr
// on failure. A journal left by an unfinished operation is rolled back.
// recordLength, when not 0, is the record length the caller's definition of
// the table has, and keys, when not empty, its keys: headers that name
// another record length, another number of keys, or another length or
// duplicates rule of a key are not trusted (10010, the table needs its
// rebuild). 10010 as well while the rebuild's save file lies beside the
// table, and for a data file shorter than its header's slots.
void TableOpen(DbTable*& table, std::string_view name, bool journaled,
               std::int32_t recordLength = 0, std::span<const KeyDescription> keys = {});

// Opens a table for reading only, under a shared lock: readers exclude a
// writer (9905) and a writer excludes them, but readers share. Nothing is
// created, written or deleted, so a catalogue on a read-only directory or with
// read-only files opens. An unfinished change in the journal is refused
// (10185), since rolling it back means writing; a missing journal is no
// change. Changes to a table opened so fail and leave the files as they are.
// recordLength, keys and the refusals that ask for the rebuild (10010) as for
// TableOpen.
void TableOpenReadOnly(DbTable*& table, std::string_view name, std::int32_t recordLength = 0,
                       std::span<const KeyDescription> keys = {});

// Writes what is pending (tables without journal), closes the files, frees
// the table and sets the reference to nullptr.
void TableClose(DbTable*& table);

// A table without journal: writes everything pending, commits its files and
// clears the in-use byte.
void TableFlush(DbTable* table);

// The table's number of keys (0 when the guard fails).
std::uint8_t TableKeyCount(DbTable* table);

// The open tables, in the order they were opened. The list owns them; the
// callers' DbTable pointers refer into it.
std::vector<std::unique_ptr<DbTable>>& OpenTableList();
bool TableIsOpen(const DbTable* table);

// Opens the table as TableOpen does, without the guard: for an engine
// operation that opens a table on its way (the rebuild rolls back an
// unfinished change before it reads the data file).
void TableOpenInternal(DbTable*& table, std::string_view name, bool journaled,
                       std::int32_t recordLength, std::span<const KeyDescription> keys = {});

// Closes the table as TableClose does, without the guard (EngineStop and the
// program-end handler). With `flush` false nothing is written: the files are
// only closed (program end during an operation).
void TableCloseInternal(DbTable*& table, bool flush);
