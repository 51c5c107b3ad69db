// Commands whose windows are not part of the program yet: their menu entries
// and status-line items are shown disabled rather than pretending to work.
// Each later window removes its command from this one list when it arrives;
// every window is built now, so the list is empty. (The report commands, 205
// to 207, are disabled while a report runs, by the report job.)
#pragma once

#include "app/app_commands.h"
#include "ui/command_set.h"

inline ui::CommandSet CommandsNotYetBuilt() {
    return {};
}
