// How the two catalogue tables are created, opened and rebuilt: their names,
// record lengths, key descriptions and key builders. The program, the
// rebuild command and the maintenance tool all take them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/tables/db_table.h"
#include "engine/tables/table_rebuild.h"

struct CatalogTableDefinition {
    std::string_view openName;     // the name the program opens the table by
    std::string_view rebuildName;  // the name the rebuild uses
    uint32_t recordLength;
    uint16_t keyCount;
    std::array<KeyDescription, 5> keys;  // as TableCreate and TableRebuild take them
    std::string (*keyBuilder)(const uint8_t* record, uint16_t keyNumber);

    // Creates the empty table (replacing one of that name).
    void Create() const;
    // Creates the empty table only where no data file of that name exists
    // (9906 then, and nothing is touched).
    void CreateNew() const;
    // Opens the table by its plain name, with the journal as the program opens
    // it (or without); headers whose record length or keys are not this
    // table's make the open ask for the rebuild (10010).
    void Open(DbTable*& table, bool journaled = true) const;
    // Rebuilds the table from its data file, as the program's rebuild does;
    // `removed`, when given, receives the records removed as duplicates.
    void Rebuild(std::vector<RebuildRemoved>* removed = nullptr) const;
};

extern const CatalogTableDefinition songTableDefinition;
extern const CatalogTableDefinition albumTableDefinition;
