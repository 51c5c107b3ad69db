// What the catalogue windows tell the user when a change of a table was not
// made, after the beep: a name taken already gives the information box
// "Information already exists!"; a failure of the engine gives the error box
// "Unable to update database!" for the song table, "Unable to update Album
// database!" for the album table. The other outcomes show nothing here: each
// window handles them itself.
#pragma once

#include "catalog/records/catalog_changes.h"

enum class ChangedTable { songs, albums };

void ChangeNoticeShow(ChangeOutcome outcome, ChangedTable table);
