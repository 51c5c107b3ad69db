// The values of a catalogue window are its record without the status word:
// the same fields in the same layout, so that a window's bytes are the
// record's bytes after the first four. One layout serves both.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t formStatusSize = 4;

// The window's bytes of `record`.
template <std::size_t formSize, class Record>
std::array<uint8_t, formSize> FormBytesOf(const Record& record) {
    static_assert(Record::storedSize == formStatusSize + formSize);
    const auto stored = record.Encode();
    std::array<uint8_t, formSize> out{};
    std::copy(stored.begin() + formStatusSize, stored.end(), out.begin());
    return out;
}

// The record (status 0) of the window's bytes at `bytes`.
template <std::size_t formSize, class Record>
Record FormRecordOf(const uint8_t* bytes) {
    static_assert(Record::storedSize == formStatusSize + formSize);
    std::array<uint8_t, Record::storedSize> stored{};
    std::copy_n(bytes, formSize, stored.begin() + formStatusSize);
    return Record::Decode(stored.data());
}
