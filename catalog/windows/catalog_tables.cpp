/*
 * Defines the shared table pointers, null until something assigns them.
 */
#include "catalog/windows/catalog_tables.h"

DbTable* SongTable = nullptr;
DbTable* AlbumTable = nullptr;
