// A unit: several record and key changes of one journaled table made durable
// together or not at all.
//
//     UnitBegin(table);
//     RecordAdd(table, n, record);            // the changes, in any order,
//     KeyAdd(table, 1, n, key1);              // reads in between see them
//     ...
//     UnitCommit(table);                      // DbStatus tells the outcome
//
// Protocol:
// - UnitBegin settles the journal (clean, 1 byte) and remembers the headers
//   as they are: they are the unit's before-images.
// - Inside the unit RecordAdd, RecordPut, RecordDelete, KeyAdd and KeyDelete
//   append their before-images to the journal in memory, each header and each
//   page at most once per unit (a page the unit took needs none), and change
//   only memory: index pages in the cache, headers in the descriptors, record
//   slots and free-chain links in the unit's pending slots. A record slot the
//   unit freed is not taken again by the unit.
// - A page may leave the cache before the commit when the cache needs its
//   buffer; the journal holding its before-image is then committed first
//   (write-ahead), so the journal may be committed more than once.
// - UnitCommit: commit the journal; write the index pages, links and key
//   headers; commit the index file; write the record slots and the data
//   header; commit the data file; truncate the journal to 1 byte and commit
//   it, the unit's one commit point. A unit made only of RecordPut has no
//   journal entries: it writes its records and commits the data file.
// - A failure of any change, a refused entry (10230, 10220) or a failure of
//   the commit rolls the whole unit back to the state of UnitBegin: from the
//   journal when any of it reached the journal file, otherwise by dropping
//   what is in memory, which leaves every file as it was. The failing change
//   reports its code (10001 to 10004 for a failure undone, the refusal's own
//   code, 10005 for the commit); UnitFailureGet names it. Later changes in the
//   failed unit are refused (10473) until UnitCommit (which reports the
//   failure again) or UnitCancel ends it.
// - A program end inside a unit writes nothing more: what the journal file
//   holds is rolled back at the next open, and without journal entries on
//   disk nothing of the unit reached the files.
// - Record contents are not journaled. A record the unit added is undone by
//   freeing its slot; a record that existed before the unit and is
//   rewritten by RecordPut gets its former contents back from memory when
//   the commit fails after writing it, but a crash between that write and the
//   commit point keeps the new contents under the restored index entries. A
//   change that must survive any crash whole stores the new contents in a
//   slot of its own (RecordAdd, keys moved, RecordDelete of the old one).
//
// One unit per table at a time; units on different tables are independent.
#pragma once

#include <cstdint>

#include "engine/tables/db_table.h"

// Opens a unit on a journaled table: 10472 for a table without journal,
// 10471 when a unit is already open on it.
void UnitBegin(DbTable* table);
// Writes the unit's changes and reaches its commit point. ok: all of them
// are in the table; otherwise none, with the code of the failing change, or
// 10005 when the commit failed, or the rollback's own code when that failed
// too. 10470 without an open unit.
void UnitCommit(DbTable* table);
// Rolls the unit back and ends it. 10470 without an open unit.
void UnitCancel(DbTable* table);
// The failure of the table's last failed unit (operation 0 and code 0 when
// it had none), kept until the next UnitBegin.
UnitFailure UnitFailureGet(DbTable* table);

// Internal, for the record and key operations.

// Starts a change inside an open unit: counts it, and refuses it (10473,
// false) when the unit has failed. True without a unit.
bool UnitChangeStart(DbTable& table, UnitStep step, int key);
// Ends a change inside an active unit: on failure rolls the unit back and
// reports rolledBackCode (0: the change's own code stands) or the
// rollback's code. Nothing without an active unit.
void UnitChangeEnd(DbTable& table, std::uint16_t rolledBackCode);
// A key change refused by the entry guard (10164) fails an open unit of a
// table the guard accepted.
void UnitGuardRefused(DbTable* table, UnitStep step, int key);

// The header of file f (0 data, k key) as the unit found it.
HeaderImage UnitHeaderBefore(const DbTable& table, int file);
// Reads `length` bytes from the start of a slot as the unit sees it: the
// file with the unit's pending bytes over it. Returns DbStatus.ok.
bool UnitSlotRead(DbTable& table, int file, std::int32_t slot, std::size_t length,
                  std::uint8_t* out);
// Makes `length` bytes the pending start of a slot, over what is pending.
void UnitSlotWrite(DbTable& table, int file, std::int32_t slot, const std::uint8_t* bytes,
                   std::size_t length);

// Rolls an open unit back without the entry guard (TableClose, EngineStop).
void UnitCancelInternal(DbTable& table);
