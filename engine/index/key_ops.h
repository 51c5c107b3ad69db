// The key operations of the engine: insertion and removal of index entries,
// search and navigation. Every operation passes the entry guard with its key
// number (10164 outside 1..keyCount), reports only through DbStatus and ends
// with the exit step.
#pragma once

#include <cstdint>

#include "engine/index/key_string.h"
#include "engine/tables/db_table.h"

// Puts (key, recordNumber) into key k. 10125 when the key, cut to 100
// characters, is longer than the key's length; 10230 when the entry exists;
// 10003 when a failure was rolled back on a journaled table.
void KeyAdd(DbTable* table, KeyNumber key, RecordNumber recordNumber, const KeyString& value);
// Removes the entry. 10220 when it does not exist; 10004 when a failure was
// rolled back on a journaled table.
void KeyDelete(DbTable* table, KeyNumber key, RecordNumber recordNumber, const KeyString& value);

// The entry with exactly this key value (the first of its duplicates): 10200.
void KeyFind(DbTable* table, KeyNumber key, RecordNumber& recordNumber, const KeyString& value);
// The first entry at or after the value; its key value is returned in
// `value`: 10210 when every entry sorts before it.
void KeySearch(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value);
// The entry after (before) the current one: 10250 (10260) past the end. With
// a path that is not valid the step starts from (value, recordNumber).
void KeyNext(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value);
void KeyPrev(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value);
// The entry (value, recordNumber); failing that the next one (direction > 0),
// the previous one (direction < 0), or 10270 (direction 0).
void KeyFindNear(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value,
                 std::int16_t direction);
