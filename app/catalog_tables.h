// The two tables of the catalogue, open from start-up to shutdown (a table
// whose rebuild failed stays closed, and nullptr, for the rest of the run).
#pragma once

#include "engine/tables/db_table.h"

extern DbTable* SongTable;
extern DbTable* AlbumTable;
