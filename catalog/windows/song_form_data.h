// The values of a song window's three lines, laid out as the lines deliver
// and accept them: Name, Artist, Album, each a counted string of 50 (the
// song record without its status word, 153 bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "catalog/records/catalog_records.h"

struct SongFormData {
    static constexpr size_t storedSize = 153;

    CountedString<50> name;
    CountedString<50> artist;
    CountedString<50> album;

    std::array<uint8_t, storedSize> Encode() const;
    static SongFormData Decode(const uint8_t* bytes);

    // The values as a record in use (status 0), and back.
    SongRecord Record() const;
    static SongFormData Of(const SongRecord& record);

    friend bool operator==(const SongFormData&, const SongFormData&) = default;
};
