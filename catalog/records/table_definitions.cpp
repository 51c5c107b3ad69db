/*
 * Describes the song and album tables as constant data and passes that data to the engine's
 * create, open and rebuild calls, so that all of them work from the same lengths and keys.
 */
#include "catalog/records/table_definitions.h"

#include <span>

#include "catalog/records/catalog_keys.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_rebuild.h"

// The key lengths must match what the key builder returns: 100 is two parts of 50. Only the first
// keyCount entries describe keys; the {0, 0} ones fill the array.
const CatalogTableDefinition songTableDefinition = {
    "Song",
    "SONG",
    SongRecord::storedSize,
    3,
    {{{100, 0}, {50, 1}, {50, 1}, {0, 0}, {0, 0}}},
    SongKeyFromBytes,
};

const CatalogTableDefinition albumTableDefinition = {
    "Album",
    "ALBUM",
    AlbumRecord::storedSize,
    2,
    {{{100, 0}, {50, 1}, {0, 0}, {0, 0}, {0, 0}}},
    AlbumKeyFromBytes,
};

void CatalogTableDefinition::Create() const {
    TableCreate(openName, static_cast<int32_t>(recordLength), keyCount, keys);
}

void CatalogTableDefinition::CreateNew() const {
    TableCreateNew(openName, static_cast<int32_t>(recordLength), keyCount, keys);
}

// The span ends after keyCount entries, so the fillers are not passed on as keys.
void CatalogTableDefinition::Open(DbTable*& table, bool journaled) const {
    TableOpen(table, openName, journaled, static_cast<int32_t>(recordLength),
              std::span(keys.data(), keyCount));
}

void CatalogTableDefinition::Rebuild(std::vector<RebuildRemoved>* removed) const {
    TableRebuild(
        rebuildName, static_cast<int32_t>(recordLength), keyCount, keys,
        [builder = keyBuilder](const uint8_t* record, KeyNumber key) {
            return builder(record, static_cast<uint16_t>(key));
        },
        removed);
}
