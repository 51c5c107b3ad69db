// Matching a typed key against a ~X~ shortcut letter.
#pragma once

#include <cstdint>

namespace ui {

// True when a character key stands for the upper-case shortcut letter
// (a to z typed in either case; other bytes exactly).
inline bool ShortcutMatches(uint16_t charKey, char shortcut) {
    if (shortcut == 0 || charKey > 255) return false;
    auto c = static_cast<unsigned char>(charKey);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    return c == static_cast<unsigned char>(shortcut);
}

}  // namespace ui
