/*
 * Converts song and album records to and from their fixed byte layouts. Integers go byte by byte,
 * low byte first, and each text is left to its counted string at a fixed offset. Nothing in the
 * bytes names a field, so Encode and Decode of a record must use the same offsets.
 */
#include "catalog/records/catalog_records.h"

namespace {

// Shifting an unsigned copy gives the same bytes on any host: -2 is stored as FE FF FF FF.
void PutInt32(uint8_t* p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void PutUint16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t GetUint16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

// A text takes its capacity plus a length byte, so the offsets run 4 + 51 = 55, 55 + 51 = 106 and
// 106 + 51 = 157, the full size.
std::array<uint8_t, SongRecord::storedSize> SongRecord::Encode() const {
    std::array<uint8_t, storedSize> out{};
    PutInt32(out.data(), status);
    name.Encode(out.data() + 4);
    artist.Encode(out.data() + 55);
    album.Encode(out.data() + 106);
    return out;
}

SongRecord SongRecord::Decode(const uint8_t* bytes) {
    SongRecord r;
    r.status = GetInt32(bytes);
    r.name = CountedString<50>::Decode(bytes + 4);
    r.artist = CountedString<50>::Decode(bytes + 55);
    r.album = CountedString<50>::Decode(bytes + 106);
    return r;
}

// The shorter texts set the later offsets: 106 + 26 = 132, 132 + 9 = 141, 141 + 16 = 157. Media
// takes two bytes, and the last comment ends at 241 + 41 = 282.
std::array<uint8_t, AlbumRecord::storedSize> AlbumRecord::Encode() const {
    std::array<uint8_t, storedSize> out{};
    PutInt32(out.data(), status);
    albumName.Encode(out.data() + 4);
    artist.Encode(out.data() + 55);
    label.Encode(out.data() + 106);
    releaseDate.Encode(out.data() + 132);
    category.Encode(out.data() + 141);
    PutUint16(out.data() + 157, media);
    comment1.Encode(out.data() + 159);
    comment2.Encode(out.data() + 200);
    comment3.Encode(out.data() + 241);
    return out;
}

// The pointer carries no length, so the caller must supply all 282 bytes.
AlbumRecord AlbumRecord::Decode(const uint8_t* bytes) {
    AlbumRecord r;
    r.status = GetInt32(bytes);
    r.albumName = CountedString<50>::Decode(bytes + 4);
    r.artist = CountedString<50>::Decode(bytes + 55);
    r.label = CountedString<25>::Decode(bytes + 106);
    r.releaseDate = CountedString<8>::Decode(bytes + 132);
    r.category = CountedString<15>::Decode(bytes + 141);
    r.media = GetUint16(bytes + 157);
    r.comment1 = CountedString<40>::Decode(bytes + 159);
    r.comment2 = CountedString<40>::Decode(bytes + 200);
    r.comment3 = CountedString<40>::Decode(bytes + 241);
    return r;
}
