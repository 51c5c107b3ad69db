/*
 * Loads the terminfo entry for standard output, looks for its cursor-addressing string and frees
 * the entry again before returning.
 */
#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace platform {

bool TerminalTypeUsable() {
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return false;
    const char* move = tigetstr("cup");
    // terminfo answers null for an absent capability and -1 for a name that is not a string
    // capability.
    const bool usable = move != nullptr && move != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    return usable;
}

}  // namespace platform
