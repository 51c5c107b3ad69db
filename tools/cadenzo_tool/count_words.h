// A count with its noun for the tool's messages: "1 song", "2 songs".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::string Counted(std::size_t n, std::string_view singular, std::string_view plural = {}) {
    std::string out = std::to_string(n) + " ";
    if (n == 1) return out.append(singular);
    if (!plural.empty()) return out.append(plural);
    return out.append(singular).append("s");
}
