#include "catalog/records/table_definitions.h"

#include "catalog/records/catalog_keys.h"

const CatalogTableDefinition songTableDefinition = {
    "Song",
    "SONG",
    SongRecord::storedSize,
    3,
    {{{100, false}, {50, true}, {50, true}, {0, false}, {0, false}}},
    SongKeyFromBytes,
};

const CatalogTableDefinition albumTableDefinition = {
    "Album",
    "ALBUM",
    AlbumRecord::storedSize,
    2,
    {{{100, false}, {50, true}, {0, false}, {0, false}, {0, false}}},
    AlbumKeyFromBytes,
};
