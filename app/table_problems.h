// What start-up makes of a table that did not open, and how the problem is
// put to the user. Only a missing data file may lead to creating a table; a
// table that needs a rebuild is offered one; everything else (a damaged file,
// a table another program holds open, a permission or device error) ends the
// program with the files left exactly as they were.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TableOutcome : std::uint8_t {
    open,          // opened
    missing,       // its data file does not exist (9903)
    needsRebuild,  // its index cannot be opened or it was left in use (10010)
    unusable,      // any other failure
};

TableOutcome TableOutcomeOf(bool ok, std::uint16_t code);

// The lines of the error box for a table that cannot be used, naming the
// table ("song" or "album") and the problem in the user's words.
std::vector<std::string> TableProblemLines(std::string_view table, std::uint16_t code);
