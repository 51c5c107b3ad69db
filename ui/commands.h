// Command numbers. Below 200 the framework's own; 200 and above belong to the
// program. Commands the framework uses between its views only (mostly as
// broadcasts) are numbered from 50: 50 to 69 for the core, 70 to 89 for the
// controls, 90 to 119 for scrolling, files, colours and help.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint16_t cmQuit = 1;
inline constexpr uint16_t cmWindowClose = 4;
inline constexpr uint16_t cmWindowZoom = 5;
inline constexpr uint16_t cmWindowMove = 6;  // keyboard move and resize of the current window
inline constexpr uint16_t cmWindowNext = 7;
inline constexpr uint16_t cmWindowPrev = 8;
inline constexpr uint16_t cmHelp = 9;
inline constexpr uint16_t cmOk = 10;
inline constexpr uint16_t cmCancel = 11;
inline constexpr uint16_t cmYes = 12;
inline constexpr uint16_t cmNo = 13;

// Broadcasts of the core.
inline constexpr uint16_t cmDefaultPress = 50;     // Enter in a dialog: the default button presses
inline constexpr uint16_t cmCommandsChanged = 51;  // the set of enabled commands changed
inline constexpr uint16_t cmFocusGainedNotice = 52;   // info: the view that gained the focus
inline constexpr uint16_t cmFocusLostNotice = 53;     // info: the view that lost the focus
inline constexpr uint16_t cmWindowSelectNumber = 54;  // info: pointer to the int window number
inline constexpr uint16_t cmButtonPressNotice = 55;   // info: the button about to issue its command

}  // namespace ui
