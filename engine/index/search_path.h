// The current position of one key: the pages and item indexes from the root
// down to the current entry. Depth 0 means no current entry; `valid` tells
// whether the levels still describe the current tree.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kMaxSearchDepth = 8;

struct SearchLevel {
    std::int32_t page = 0;
    std::uint8_t index = 0;
};

struct SearchPath {
    bool valid = false;
    std::array<SearchLevel, kMaxSearchDepth> levels{};
    std::uint8_t depth = 0;
};
