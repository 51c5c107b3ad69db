// Events: key presses, mouse actions, commands and broadcasts. A handler that
// takes an event consumes it (its kind becomes nothing); for broadcasts the
// consumer is remembered, so that the sender learns who answered.
#pragma once

#include <cstdint>

#include "platform/terminal/key_codes.h"
#include "platform/terminal/terminal_input.h"
#include "ui/geometry.h"

namespace ui {

class View;

enum class EventKind : uint8_t {
    nothing,
    keyPress,
    mousePress,
    mouseRelease,
    mouseMove,  // the mouse moved with no button held
    mouseDrag,  // the mouse moved with a button held
    mouseWheel,
    command,
    broadcast,
};

inline constexpr uint8_t mouseLeft = platform::mouseLeft;
inline constexpr uint8_t mouseRight = platform::mouseRight;
inline constexpr uint8_t mouseMiddle = platform::mouseMiddle;

struct KeyData {
    uint16_t code = 0;     // a keys:: code
    uint8_t charCode = 0;  // the code page 437 character, 0 for keys without one
};

struct MouseData {
    Point where;               // in application (screen) cells
    uint8_t buttons = 0;       // buttons held after the action
    uint8_t changed = 0;       // the button pressed or released
    bool doubleClick = false;  // a press soon after a press of the same button at the same place
    int wheel = 0;             // -1 up, +1 down
};

struct MessageData {
    uint16_t command = 0;
    void* info = nullptr;
};

struct Event {
    EventKind kind = EventKind::nothing;
    KeyData key;
    MouseData mouse;
    MessageData message;
    View* consumer = nullptr;  // who consumed it

    static Event Key(uint16_t code, uint8_t charCode = 0) {
        Event e;
        e.kind = EventKind::keyPress;
        e.key = {code, charCode};
        return e;
    }
    static Event Command(uint16_t command, void* info = nullptr) {
        Event e;
        e.kind = EventKind::command;
        e.message = {command, info};
        return e;
    }
    static Event Broadcast(uint16_t command, void* info = nullptr) {
        Event e;
        e.kind = EventKind::broadcast;
        e.message = {command, info};
        return e;
    }

    void Consume(View* by = nullptr) {
        kind = EventKind::nothing;
        consumer = by;
    }
    bool Empty() const { return kind == EventKind::nothing; }
    bool IsMouse() const {
        return kind == EventKind::mousePress || kind == EventKind::mouseRelease ||
               kind == EventKind::mouseMove || kind == EventKind::mouseDrag ||
               kind == EventKind::mouseWheel;
    }
    // Key presses and commands go down the focused chain.
    bool IsFocused() const { return kind == EventKind::keyPress || kind == EventKind::command; }
    bool IsKey(uint16_t code) const { return kind == EventKind::keyPress && key.code == code; }
    bool IsCommand(uint16_t command) const {
        return kind == EventKind::command && message.command == command;
    }
    bool IsBroadcast(uint16_t command) const {
        return kind == EventKind::broadcast && message.command == command;
    }
};

}  // namespace ui
