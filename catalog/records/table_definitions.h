// How the two catalogue tables are created, opened and rebuilt: their names,
// record lengths, key descriptions and key builders. The program, the
// rebuild command and the maintenance tool all take them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/tables/db_table.h"

struct CatalogTableDefinition {
    std::string_view openName;     // the name the program opens the table by
    std::string_view rebuildName;  // the name the rebuild uses
    uint32_t recordLength;
    uint16_t keyCount;
    std::array<KeyDescription, 5> keys;  // as TableCreate and TableRebuild take them
    std::string (*keyBuilder)(const uint8_t* record, uint16_t keyNumber);

    // Creates the empty table (replacing one of that name).
    void Create() const;
    // Opens the table by its plain name, with the journal as the program opens
    // it (or without); a header whose record length is not this table's
    // makes the open ask for the rebuild (10010).
    void Open(DbTable*& table, bool journaled = true) const;
    // Rebuilds the table from its data file, as the program's rebuild does.
    void Rebuild() const;
};

extern const CatalogTableDefinition songTableDefinition;
extern const CatalogTableDefinition albumTableDefinition;
