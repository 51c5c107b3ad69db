// The values of an album window's fields, laid out as the fields deliver and
// accept them: AlbumName, Artist (50 each), Label (25), ReleaseDate (8),
// Category (15), Media (16-bit LE, a bit per check box), Comment1..3 (40
// each); the album record without its status word, 278 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "catalog/records/catalog_records.h"

struct AlbumFormData {
    static constexpr size_t storedSize = 278;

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
    static AlbumFormData Decode(const uint8_t* bytes);

    // The values as a record in use (status 0), and back.
    AlbumRecord Record() const;
    static AlbumFormData Of(const AlbumRecord& record);

    friend bool operator==(const AlbumFormData&, const AlbumFormData&) = default;
};
