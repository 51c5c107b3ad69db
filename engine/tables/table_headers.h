// The data header (21 bytes at offset 0 of the data file) and the key header
// (26 bytes at the key's column in row 0 of the index file), encoded and
// decoded byte by byte, little-endian, at fixed offsets.
//
// Protocol: writing the data header always clears the in-use byte. A table
// that is not journaled gets its in-use byte set on disk (not committed) at
// its first change and committed right after, so that a crash before the next
// clean close makes the next open demand a rebuild. Reserved and undefined
// bytes are written as zeros.
#pragma once

#include <array>
#include <cstdint>

#include "engine/tables/db_table.h"

using DataHeaderBytes = std::array<std::uint8_t, kDataHeaderSize>;
using KeyHeaderBytes = std::array<std::uint8_t, kKeyHeaderSize>;

// Data header from descriptor 0 and the key count; in-use byte 0.
DataHeaderBytes DataHeaderEncode(const KeyDescriptor& data, std::uint8_t keyCount);
// Fills descriptor 0's header fields; returns the key count (low byte) and the
// in-use byte through the out parameters.
void DataHeaderDecode(const std::uint8_t* bytes, KeyDescriptor& data, std::uint8_t& keyCount,
                      std::uint8_t& inUse);

KeyHeaderBytes KeyHeaderEncode(const KeyDescriptor& key);
// Fills the header fields of a key descriptor (not key length or column).
void KeyHeaderDecode(const std::uint8_t* bytes, KeyDescriptor& key);

// Whether the counters of a decoded header can be used: highest slot and free
// count not negative, the free count within the slots; for a key also the
// root within its pages and a number of entries not negative. Checked at open
// and before a journal's header image is replayed, so that a replay never
// writes a header that the next open would refuse.
bool HeaderCountersSound(const KeyDescriptor& d, bool isKey);

// The before-image of a section's header as the journal stores it.
HeaderImage HeaderImageTake(const DbTable& table, int file);

// Writes the data header at offset 0 of the data file.
void DataHeaderWrite(DbTable& table);
// Writes key header k at column(k) of the index file.
void KeyHeaderWrite(DbTable& table, int key);

// Marks the table as changed; for a table without journal the in-use byte 1
// is written at offset 20 of the data file and committed. Returns DbStatus.ok.
bool TableMarkInUse(DbTable& table);

// Page length of a key: 62 * (key length + 9) + 6.
inline constexpr std::int32_t KeyPageLength(int keyLength) {
    return 62 * (keyLength + 9) + 6;
}
