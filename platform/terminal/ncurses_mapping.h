// The pure translations of the ncurses terminal, kept apart so that they
// can be checked without a terminal: curses key codes to our keys, mouse
// button states to mouse actions, attribute bytes to colour pairs.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/terminal/terminal_input.h"

namespace platform {

// A curses key code (KEY_...) as our key, or 0 when it means nothing to us.
// `extended` holds the codes ncurses gave to extended keys (Ctrl+arrows).
uint16_t CursesKeyTranslate(int code, const std::map<int, uint16_t>& extended);

// A curses mouse button state as a mouse action; `held` is the set of
// buttons held before and is updated.
struct MouseTranslation {
    MouseAction action;
    uint8_t changed;
};
MouseTranslation CursesMouseTranslate(unsigned long buttonState, uint8_t& held);

// A mouse report read from the terminal itself (xterm or SGR encoding):
// button code (low two bits the button, 3 a release in the old encoding;
// 32 motion; 64 the wheel) as an action, with `held` updated.
struct ReportedMouse {
    MouseAction action;
    uint8_t changed;
};
ReportedMouse MouseReportTranslate(int code, bool release, uint8_t& held);

// The key of an escape sequence whose introducer ('[' or 'O') and body came
// too late for ncurses to see them as one key; 0 for one we do not know.
uint16_t LateSequenceKey(char introducer, const std::string& body);

// The colour pair of an attribute byte and the video attributes it needs.
// colourMode 16: pairs 0 to 255, bright colours as colours 8 to 15;
// 8: pairs 0 to 63, bright foregrounds bold; 0: no pairs, reverse video for
// light backgrounds, bold for bright foregrounds, underline for 0x01.
// Pair 0 is white (bright white in 16-colour mode) on black.
struct PairChoice {
    short pair;
    short foreground;  // curses colour numbers for init_pair
    short background;
    bool bold;
    bool reverse;
    bool underline;
};
PairChoice ColourPairChoose(uint8_t attr, int colourMode);

}  // namespace platform
