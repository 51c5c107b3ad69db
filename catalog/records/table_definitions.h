// How the two catalogue tables are created, opened and rebuilt: their names,
// record lengths, key descriptions and key builders. The program, the
// rebuild command and the maintenance tool all take them from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct CatalogKeyDefinition {
    uint8_t keyLength;
    bool duplicatesAllowed;
};

struct CatalogTableDefinition {
    std::string_view openName;     // the name the program opens the table by
    std::string_view rebuildName;  // the name the rebuild uses
    uint32_t recordLength;
    uint16_t keyCount;
    std::array<CatalogKeyDefinition, 5> keys;
    std::string (*keyBuilder)(const uint8_t* record, uint16_t keyNumber);
};

extern const CatalogTableDefinition songTableDefinition;
extern const CatalogTableDefinition albumTableDefinition;
