// The key texts of both catalogue tables. Every key is upper-cased (a to z)
// and space-filled, so it is always exactly its key's length long:
//   songs:  1 = Name + Album (100), 2 = Artist (50), 3 = Album (50)
//   albums: 1 = AlbumName + Artist (100), 2 = Artist (50)
// A key number the table does not have gives the empty key.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/records/catalog_records.h"

std::string SongKey(const SongRecord& record, uint16_t keyNumber);
std::string AlbumKey(const AlbumRecord& record, uint16_t keyNumber);

// The key of either table by the record's type, for code that treats songs
// and albums alike.
inline std::string RecordKey(const SongRecord& record, int keyNumber) {
    return SongKey(record, static_cast<uint16_t>(keyNumber));
}
inline std::string RecordKey(const AlbumRecord& record, int keyNumber) {
    return AlbumKey(record, static_cast<uint16_t>(keyNumber));
}

// The same keys built from a record's stored bytes (record length bytes), as
// the table rebuild hands them over.
std::string SongKeyFromBytes(const uint8_t* bytes, uint16_t keyNumber);
std::string AlbumKeyFromBytes(const uint8_t* bytes, uint16_t keyNumber);
