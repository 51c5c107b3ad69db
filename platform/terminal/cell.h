// One character cell of the screen: a code page 437 character and its
// attribute byte (low 4 bits foreground, high 4 bits background).
#pragma once

#include <cstdint>

namespace platform {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;

    friend bool operator==(const Cell&, const Cell&) = default;
};

}  // namespace platform
