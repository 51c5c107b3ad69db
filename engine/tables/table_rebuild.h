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

// Moves the data file aside as the save file (data base + "SAV"), builds the
// table anew from the records in use (status 0) in the order of the save file
// and deletes the save file. A record whose entry a key without duplicates
// refuses is removed and appended to the message file (data base + "MSG").
// The entries and the removed records are those that inserting every record's
// keys in record order gives. A save file left by a rebuild that stopped is
// used when it exists; while it exists the table refuses to open (10010). The
// record length is the caller's (the table's definition): the one a damaged
// header names is never used. The table must not be open.
//
// Codes beyond those of the file layer: 10412 for a record length of 65536 or
// more (10020, 10050 and 10055 for the other arguments TableCreate refuses),
// 10410 when there is neither a data file nor a save file or the data file
// cannot be renamed, 10411 when the memory for the records does not fit,
// 10070 for a data file shorter than one slot, 10125 for a key text longer
// than its key, 9500 + errno for a failure on the message file, 9905 when
// another program has the table open, 10190 for a data file that is not a
// regular file.
void TableRebuild(std::string_view name, std::int32_t recordLength, std::uint16_t keyCount,
                  std::span<const KeyDescription> keyDescriptions, const KeyBuilder& keyBuilder);
