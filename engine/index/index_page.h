// Index pages: the memory form that every buffer of the page cache holds and
// the disk form stored in an index file slot.
//
// Invariants kept here:
// - A buffer is kPageBufferSize (6776) bytes: a 6-byte page header (16-bit item
//   count, 32-bit leftmost child), 62 item slots of the fixed stride 109, 8 bytes
//   of working space for the journal writer, and 4 bytes naming the buffer's
//   cache node. Item i (1-based) always starts at 6 + (i - 1) * 109.
// - An item is a 32-bit signed record number, a 32-bit child page number and a
//   counted key (length byte, then up to 100 characters).
// - On disk items are packed at key length + 9 bytes each; only the first
//   count * (key length + 9) + 6 bytes of a slot are ever written.
// - Every number is little-endian and read or written byte by byte at its
//   offset; no structure is ever laid over a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace index_page {

inline constexpr int kMaxItems = 62;
inline constexpr int kMinItems = 31;
inline constexpr int kLongestKey = 100;
inline constexpr int kItemStride = kLongestKey + 9;  // 109
inline constexpr int kHeaderSize = 6;
inline constexpr int kWorkOffset = kHeaderSize + kMaxItems * kItemStride;  // 6764
inline constexpr int kWorkSize = 8;
inline constexpr int kNodeRefOffset = kWorkOffset + kWorkSize;  // 6772
inline constexpr int kPageBufferSize = kNodeRefOffset + 4;      // 6776

// Offsets inside an item.
inline constexpr int kItemRecord = 0;
inline constexpr int kItemChild = 4;
inline constexpr int kItemKey = 8;

// Little-endian helpers at fixed offsets.
inline uint16_t GetU16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) {
    return int32_t(GetU32(p));
}
inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) {
    PutU32(p, uint32_t(v));
}

// Length of a key's page slot on disk: 62 * (key length + 9) + 6.
inline constexpr uint32_t PageLength(int keyLength) {
    return uint32_t(kMaxItems * (keyLength + 9) + kHeaderSize);
}
// Bytes of a page of `count` items in disk form.
inline constexpr uint32_t UsedLength(int count, int keyLength) {
    return uint32_t(count * (keyLength + 9) + kHeaderSize);
}

// Page header.
inline int ItemCount(const uint8_t* page) {
    return GetU16(page);
}
inline void SetItemCount(uint8_t* page, int count) {
    PutU16(page, uint16_t(count));
}
inline uint32_t LeftChild(const uint8_t* page) {
    return GetU32(page + 2);
}
inline void SetLeftChild(uint8_t* page, uint32_t child) {
    PutU32(page + 2, child);
}

// Item i, 1-based, in memory form.
inline uint8_t* Item(uint8_t* page, int i) {
    return page + kHeaderSize + (i - 1) * kItemStride;
}
inline const uint8_t* Item(const uint8_t* page, int i) {
    return page + kHeaderSize + (i - 1) * kItemStride;
}
inline int32_t ItemRecord(const uint8_t* page, int i) {
    return GetI32(Item(page, i) + kItemRecord);
}
inline uint32_t ItemChild(const uint8_t* page, int i) {
    return GetU32(Item(page, i) + kItemChild);
}
inline const uint8_t* ItemKey(const uint8_t* page, int i) {
    return Item(page, i) + kItemKey;
}
inline void SetItemChild(uint8_t* page, int i, uint32_t child) {
    PutU32(Item(page, i) + kItemChild, child);
}

// The child at index r: the leftmost child for r = 0, else the child of item r.
inline uint32_t ChildAt(const uint8_t* page, int r) {
    return r == 0 ? LeftChild(page) : ItemChild(page, r);
}
inline void SetChildAt(uint8_t* page, int r, uint32_t child) {
    if (r == 0)
        SetLeftChild(page, child);
    else
        SetItemChild(page, r, child);
}

// One item outside a page (the emerging item of an insertion, a separator in
// transit). Same byte layout as an item slot in memory.
struct ItemImage {
    uint8_t bytes[kItemStride];
};
inline void CopyItemOut(const uint8_t* page, int i, ItemImage& out) {
    std::memcpy(out.bytes, Item(page, i), kItemStride);
}
inline void CopyItemIn(uint8_t* page, int i, const ItemImage& in) {
    std::memcpy(Item(page, i), in.bytes, kItemStride);
}
inline int32_t ImageRecord(const ItemImage& it) {
    return GetI32(it.bytes + kItemRecord);
}
inline uint32_t ImageChild(const ItemImage& it) {
    return GetU32(it.bytes + kItemChild);
}
inline void SetImageChild(ItemImage& it, uint32_t child) {
    PutU32(it.bytes + kItemChild, child);
}

// Moves items from..to (1-based, inclusive) of a page by `delta` places
// (positive: up, negative: down). Overlap is handled.
inline void MoveItems(uint8_t* page, int from, int to, int delta) {
    if (to < from || delta == 0) return;
    std::memmove(Item(page, from + delta), Item(page, from), size_t(to - from + 1) * kItemStride);
}
// Copies `n` items starting at item `from` of `src` to item `to` of `dst`.
inline void CopyItems(uint8_t* dst, int to, const uint8_t* src, int from, int n) {
    if (n <= 0) return;
    std::memmove(Item(dst, to), Item(src, from), size_t(n) * kItemStride);
}

// The 32-bit value in the last 4 bytes of a buffer: the index of its cache node.
inline uint32_t NodeRef(const uint8_t* buffer) {
    return GetU32(buffer + kNodeRefOffset);
}
inline void SetNodeRef(uint8_t* buffer, uint32_t node) {
    PutU32(buffer + kNodeRefOffset, node);
}

}  // namespace index_page

// Memory form to disk form: items 2..count move from the stride 109 to the
// stride key length + 9. Nothing happens for key length 100 or fewer than 2
// items. `count` is taken from the page header and clamped to 62.
void PackPage(uint8_t* buffer, int keyLength);
// Disk form to memory form, the reverse of PackPage.
void UnpackPage(uint8_t* buffer, int keyLength);
