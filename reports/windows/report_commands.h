// The report commands (205 song list, 206 album list, 207 album detail):
// disabled from the moment a report's output file is open until the job
// ends, printing ends, or the report window is closed, so that at most one
// report runs or is shown at a time.
#pragma once

#include "ui/command_set.h"

ui::CommandSet ReportCommands();

// Enable or disable them in the running application (nothing without one).
void ReportCommandsEnable();
void ReportCommandsDisable();
