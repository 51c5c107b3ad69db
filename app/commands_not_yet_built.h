// Commands whose windows are not part of the program yet: their menu entries
// and status-line items are shown disabled rather than pretending to work.
// Each later window removes its command from this one list when it arrives.
// The report commands (205 to 207) are also disabled while a report runs.
#pragma once

#include "app/app_commands.h"
#include "ui/command_set.h"

inline ui::CommandSet CommandsNotYetBuilt() {
    return {cmSongList, cmAlbumList, cmAlbumDetail, cmPrinterSetup};
}
