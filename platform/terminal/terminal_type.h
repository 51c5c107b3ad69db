// Whether the terminal type named by TERM can show the program: it must be
// known to terminfo and able to move the cursor to any cell. A "dumb"
// terminal, which can only write on from where it is, cannot.
#pragma once

namespace platform {

// Reads the description only; the terminal itself is not touched.
bool TerminalTypeUsable();

}  // namespace platform
