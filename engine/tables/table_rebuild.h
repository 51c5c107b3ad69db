// TableRebuild: recreates a table from its data file alone.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/tables/db_table.h"

// The key text of key k for a record (record length bytes); the rebuild keeps
// at most its first 100 characters.
using KeyBuilder = std::function<std::string(const std::uint8_t* record, KeyNumber key)>;

// Moves the data file aside as the save file (data base + "SAV"), creates the
// table anew, copies every record in use (status 0) in the order of the save
// file, deletes the save file and builds every index from the records. A
// record whose entry a key without duplicates refuses is removed and written
// to the message file (data base + "MSG"). A save file left by a rebuild that
// stopped early is used when it exists. The table must not be open.
//
// Codes beyond those of the operations it calls: 10412 for a record length of
// 65536 or more, 10413 when the record length differs from the one the data
// file (or, without one, the save file) was created with, 10410 when there is
// neither a data file nor a save file, 10411 when the record buffers do not
// fit the heap, 9500 + errno for a failure on the message file, 9905 when
// another program has the table open.
void TableRebuild(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                  std::span<const KeyDescription> keyDescriptions, const KeyBuilder& keyBuilder);
