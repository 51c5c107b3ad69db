/*
 * Holds the two shared table pointers, which both start out null.
 */
#include "app/catalog_tables.h"

DbTable* SongTable = nullptr;
DbTable* AlbumTable = nullptr;
