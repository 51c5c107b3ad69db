// Key codes delivered by the terminal backends and handled by the framework.
//
// A printable character has its code page 437 byte as key code (32 to 255).
// Ctrl+A to Ctrl+Z are 1 to 26, so Backspace (8), Tab (9), Enter (13) and
// Esc (27) keep their ASCII numbers. Keys without a character live above 255:
// Alt+letter and Alt+digit, function keys, and the cursor block.
#pragma once

#include <cstdint>

namespace keys {

inline constexpr uint16_t none = 0;

constexpr uint16_t Ctrl(char letter) {
    return static_cast<uint16_t>(letter & 0x1F);
}

inline constexpr uint16_t backspace = 8;
inline constexpr uint16_t tab = 9;
inline constexpr uint16_t enter = 13;
inline constexpr uint16_t esc = 27;
inline constexpr uint16_t space = 32;

// Alt with a letter (either case gives the same code) or a digit.
constexpr uint16_t Alt(char c) {
    return static_cast<uint16_t>(0x0200 | ((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c));
}
constexpr bool IsAlt(uint16_t code) {
    return (code & 0xFF00) == 0x0200;
}
// The upper-case letter or digit of an Alt key, 0 for any other key.
constexpr char AltLetter(uint16_t code) {
    return IsAlt(code) ? static_cast<char>(code & 0xFF) : 0;
}

// Function keys F1 to F12, with Shift, Ctrl and Alt.
constexpr uint16_t F(int n) {
    return static_cast<uint16_t>(0x0300 + n);
}
constexpr uint16_t ShiftF(int n) {
    return static_cast<uint16_t>(0x0320 + n);
}
constexpr uint16_t CtrlF(int n) {
    return static_cast<uint16_t>(0x0340 + n);
}
constexpr uint16_t AltF(int n) {
    return static_cast<uint16_t>(0x0360 + n);
}

inline constexpr uint16_t up = 0x0400;
inline constexpr uint16_t down = 0x0401;
inline constexpr uint16_t left = 0x0402;
inline constexpr uint16_t right = 0x0403;
inline constexpr uint16_t home = 0x0404;
inline constexpr uint16_t end = 0x0405;
inline constexpr uint16_t pageUp = 0x0406;
inline constexpr uint16_t pageDown = 0x0407;
inline constexpr uint16_t insert = 0x0408;
inline constexpr uint16_t del = 0x0409;
inline constexpr uint16_t shiftTab = 0x040A;
inline constexpr uint16_t ctrlLeft = 0x040B;
inline constexpr uint16_t ctrlRight = 0x040C;
inline constexpr uint16_t ctrlHome = 0x040D;
inline constexpr uint16_t ctrlEnd = 0x040E;
inline constexpr uint16_t ctrlPageUp = 0x040F;
inline constexpr uint16_t ctrlPageDown = 0x0410;
inline constexpr uint16_t shiftUp = 0x0411;
inline constexpr uint16_t shiftDown = 0x0412;
inline constexpr uint16_t shiftLeft = 0x0413;
inline constexpr uint16_t shiftRight = 0x0414;
inline constexpr uint16_t ctrlUp = 0x0415;
inline constexpr uint16_t ctrlDown = 0x0416;
inline constexpr uint16_t shiftInsert = 0x0417;
inline constexpr uint16_t shiftDel = 0x0418;
inline constexpr uint16_t ctrlInsert = 0x0419;
inline constexpr uint16_t ctrlDel = 0x041A;
inline constexpr uint16_t shiftHome = 0x041B;
inline constexpr uint16_t shiftEnd = 0x041C;

// True for a key code that carries a printable code page 437 character.
constexpr bool IsCharacter(uint16_t code) {
    return code >= 32 && code <= 255;
}

}  // namespace keys
