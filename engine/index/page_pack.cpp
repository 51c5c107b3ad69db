// PackPage and UnpackPage: the conversion between the fixed stride of a buffer
// (109 bytes per item) and the packed stride of the key (key length + 9).
// Item 1 and the page header sit at the same offsets in both forms, so only
// items 2..count move; packing runs upwards and unpacking downwards so that no
// item is overwritten before it has moved.
#include <cstring>

#include "engine/index/index_page.h"

using namespace index_page;

namespace {
int ClampedCount(const uint8_t* buffer) {
    int count = ItemCount(buffer);
    return count > kMaxItems ? kMaxItems : count;
}
}  // namespace

void PackPage(uint8_t* buffer, int keyLength) {
    const int count = ClampedCount(buffer);
    if (keyLength >= kLongestKey || count < 2) return;
    const size_t size = size_t(keyLength) + 9;
    for (int i = 2; i <= count; ++i)
        std::memmove(buffer + kHeaderSize + (i - 1) * size, Item(buffer, i), size);
}

void UnpackPage(uint8_t* buffer, int keyLength) {
    const int count = ClampedCount(buffer);
    if (keyLength >= kLongestKey || count < 2) return;
    const size_t size = size_t(keyLength) + 9;
    for (int i = count; i >= 2; --i)
        std::memmove(Item(buffer, i), buffer + kHeaderSize + (i - 1) * size, size);
}
