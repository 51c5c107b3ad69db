// What start-up makes of a table that did not open, and how the problem is
// put to the user. Only a missing data file may lead to creating a table.
// Every damage that the rebuild cures (a missing or damaged index, a data
// file left in use or with a header that lies, a damaged journal) is offered
// the rebuild. Everything else (a table another program holds open, a
// catalogue that cannot be written, a permission or device error) ends the
// program with the files left exactly as they were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TableOutcome : std::uint8_t {
    open,          // opened
    missing,       // its data file does not exist (9903)
    needsRebuild,  // damage that the rebuild cures
    unusable,      // any other failure
};

TableOutcome TableOutcomeOf(bool ok, std::uint16_t code);

// Why the files of a table cannot be written, or nothing when they can: the
// catalogue directory ("."), or one of the table's files that exists, is
// read-only. `dataBase` is the base of the table's file names ("SONG").
enum class Writability : std::uint8_t { writable, directoryReadOnly, filesReadOnly };
Writability TableWritability(std::string_view dataBase);

// The lines of the error box for a table that cannot be used, naming the
// table ("song" or "album") and the problem in the user's words. Damage and
// failures without a plainer cause point to the maintenance tool.
std::vector<std::string> TableProblemLines(std::string_view table, std::uint16_t code,
                                           Writability writability = Writability::writable);
