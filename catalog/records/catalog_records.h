// The records of the two catalogue tables and their stored layouts.
//
// SongRecord, 157 bytes: Status (signed 32-bit LE) at 0, Name at 4, Artist at
// 55, Album at 106 (counted strings of capacity 50).
// AlbumRecord, 282 bytes: Status at 0, AlbumName at 4, Artist at 55 (50 each),
// Label at 106 (25), ReleaseDate at 132 (8), Category at 141 (15), Media
// (unsigned 16-bit LE) at 157, Comment1..3 at 159, 200, 241 (40 each).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/records/counted_string.h"

struct SongRecord {
    static constexpr size_t storedSize = 157;

    int32_t status = 0;
    CountedString<50> name;
    CountedString<50> artist;
    CountedString<50> album;

    std::array<uint8_t, storedSize> Encode() const;
    // Reads storedSize bytes at `bytes`.
    static SongRecord Decode(const uint8_t* bytes);

    friend bool operator==(const SongRecord&, const SongRecord&) = default;
};

// The media an album exists on, one bit each, in the order of the check boxes.
enum MediaBit : uint16_t {
    mediaCd = 1,
    mediaLp = 2,
    mediaCassette = 4,
    mediaSingle45 = 8,
    mediaEp = 16,
    mediaDat = 32,
};
constexpr uint16_t mediaAllBits = 63;

// The check box text of each media bit, bit 0 first.
constexpr std::array<std::string_view, 6> mediaNames = {"CD", "LP", "Cassette", "45", "EP", "DAT"};

struct AlbumRecord {
    static constexpr size_t storedSize = 282;

    int32_t status = 0;
    CountedString<50> albumName;
    CountedString<50> artist;
    CountedString<25> label;
    CountedString<8> releaseDate;
    CountedString<15> category;
    uint16_t media = 0;
    CountedString<40> comment1;
    CountedString<40> comment2;
    CountedString<40> comment3;

    std::array<uint8_t, storedSize> Encode() const;
    static AlbumRecord Decode(const uint8_t* bytes);

    friend bool operator==(const AlbumRecord&, const AlbumRecord&) = default;
};
