// The two open catalogue tables of the run. They are empty (null) until the
// start-up opens them and again after they are closed; every catalogue
// window, report and rebuild works on them.
#pragma once

#include "engine/tables/db_table.h"

extern DbTable* SongTable;
extern DbTable* AlbumTable;
