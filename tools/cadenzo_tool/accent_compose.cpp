#include "tools/cadenzo_tool/accent_compose.h"

namespace {

struct Composition {
    char base;
    char32_t accent;
    char32_t letter;
};

// Every letter of code page 437 that is an ASCII letter and one combining
// accent in canonical decomposition.
constexpr Composition compositions[] = {
    {'C', 0x0327, 0x00C7}, {'u', 0x0308, 0x00FC}, {'e', 0x0301, 0x00E9}, {'a', 0x0302, 0x00E2},
    {'a', 0x0308, 0x00E4}, {'a', 0x0300, 0x00E0}, {'a', 0x030A, 0x00E5}, {'c', 0x0327, 0x00E7},
    {'e', 0x0302, 0x00EA}, {'e', 0x0308, 0x00EB}, {'e', 0x0300, 0x00E8}, {'i', 0x0308, 0x00EF},
    {'i', 0x0302, 0x00EE}, {'i', 0x0300, 0x00EC}, {'A', 0x0308, 0x00C4}, {'A', 0x030A, 0x00C5},
    {'E', 0x0301, 0x00C9}, {'o', 0x0302, 0x00F4}, {'o', 0x0308, 0x00F6}, {'o', 0x0300, 0x00F2},
    {'u', 0x0302, 0x00FB}, {'u', 0x0300, 0x00F9}, {'y', 0x0308, 0x00FF}, {'O', 0x0308, 0x00D6},
    {'U', 0x0308, 0x00DC}, {'a', 0x0301, 0x00E1}, {'i', 0x0301, 0x00ED}, {'o', 0x0301, 0x00F3},
    {'u', 0x0301, 0x00FA}, {'n', 0x0303, 0x00F1}, {'N', 0x0303, 0x00D1},
};

}  // namespace

std::string AccentsCompose(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        // The accents needed are U+0300 to U+033F: 0xCC and a byte 0x80 to 0xBF.
        if (i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xCC) {
            const auto second = static_cast<unsigned char>(utf8[i + 2]);
            const char32_t accent = 0x0300 + (second & 0x3F);
            const Composition* found = nullptr;
            if ((second & 0xC0) == 0x80)
                for (const Composition& c : compositions)
                    if (c.base == utf8[i] && c.accent == accent) found = &c;
            if (found != nullptr) {
                // Every letter composed lies in U+0080 to U+07FF: two bytes.
                out += static_cast<char>(0xC0 | (found->letter >> 6));
                out += static_cast<char>(0x80 | (found->letter & 0x3F));
                i += 2;
                continue;
            }
        }
        out += utf8[i];
    }
    return out;
}
