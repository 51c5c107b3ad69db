// The pure translations of the ncurses terminal, kept apart so that they
// can be checked without a terminal: curses key codes to our keys, mouse
// button states to mouse actions, attribute bytes to colour pairs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/terminal/terminal_input.h"

namespace platform {

// A curses key code (KEY_...) as our key, or 0 when it means nothing to us.
// `extended` holds the codes ncurses gave to extended keys (Ctrl+arrows).
uint16_t CursesKeyTranslate(int code, const std::map<int, uint16_t>& extended);

// The mouse reports asked of curses: presses and releases of the three
// buttons, the wheel (buttons 4 and 5 pressed) and motion. No clicks: curses
// would fold a press and a release that arrive together into one report.
unsigned long CursesMouseMask();

// A curses mouse button state as the mouse actions it stands for, in the
// order they happened; `held`, the set of buttons held before, is updated.
// A click that curses folded from a press and a release comes back as both
// (a double click as two pairs, a triple click as three), so that no press
// is lost; a state with no button in it is a move (a drag while a button is
// held).
struct MouseTranslation {
    MouseAction action;
    uint8_t changed;
    uint8_t buttons;  // the buttons held after this action
};
std::vector<MouseTranslation> CursesMouseTranslate(unsigned long buttonState, uint8_t& held);

// One report as getmouse gives it. getmouse hands out the reports it holds
// newest first; CursesMouseEventsOrder turns the reports read in one go
// (newest first) into inputs, oldest first, all stamped `timeMs`.
struct CursesMouseEvent {
    int x;
    int y;
    unsigned long state;
};
std::vector<TerminalInput> CursesMouseEventsOrder(const std::vector<CursesMouseEvent>& newestFirst,
                                                  uint8_t& held, uint32_t timeMs);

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

// The character typed on the numeric keypad in its application mode: the
// final byte of ESC O x ('k' '+', 'm' '-', 'j' '*', 'o' '/', 'n' '.', 'l' ',',
// 'p' to 'y' the digits, 'M' Enter as CR), or the terminfo name of that key ("kpADD", ...);
// 0 for anything else.
char KeypadCharacter(char final);
char KeypadCharacter(const char* keyName);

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
