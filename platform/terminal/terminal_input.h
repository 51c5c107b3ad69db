// What a terminal backend reads: a key, a mouse action, a change of the
// terminal's size, or a typed character the code page cannot hold.
#pragma once

#include <cstdint>

namespace platform {

enum class InputKind : uint8_t {
    none,     // nothing arrived before the time-out
    key,      // key (a keys:: code) and, for characters and control keys, charCode
    mouse,    // mouse action at (x, y)
    resize,   // the terminal's size changed; ask the backend for the new one
    refused,  // a typed character code page 437 cannot hold
};

enum class MouseAction : uint8_t { press, release, move, wheelUp, wheelDown };

inline constexpr uint8_t mouseLeft = 1;
inline constexpr uint8_t mouseRight = 2;
inline constexpr uint8_t mouseMiddle = 4;

struct TerminalInput {
    InputKind kind = InputKind::none;
    uint16_t key = 0;
    uint8_t charCode = 0;
    MouseAction action = MouseAction::move;
    int x = 0;
    int y = 0;
    uint8_t buttons = 0;  // buttons held after the action
    uint8_t changed = 0;  // the button pressed or released by this action
    uint32_t timeMs = 0;  // when it arrived, on the backend's clock
};

}  // namespace platform
