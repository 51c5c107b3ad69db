// The shell operation: hand the terminal back, write the application's
// message, run the command shell (platform/shell) with no arguments, then take
// the terminal again and redraw everything. A shell that cannot be started
// returns at once; the screen is restored all the same.
#pragma once

#include <string_view>

namespace ui {

class Application;

// Returns false when the shell could not be started.
bool DosShellRun(Application& app, std::string_view message);

}  // namespace ui
