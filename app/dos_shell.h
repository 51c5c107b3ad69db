// The message written before the command shell starts.
#pragma once

#include <string_view>

// ESC "[33;5;1m" "Type EXIT to return to Cadenzo." ESC "[0m", without a line
// end, so that the shell's prompt follows on the same line.
std::string_view DosShellMessage();
