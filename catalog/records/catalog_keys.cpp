/*
 * Builds index keys by joining fixed-width, upper-cased fields, with the key number choosing the
 * fields and their order; the byte variants decode a stored record first and then take the same
 * path.
 */
#include "catalog/records/catalog_keys.h"

#include "catalog/records/string_helpers.h"

namespace {

// The width is fixed before any joining, so a second field starts at offset 50 and "AB" + "C"
// cannot give the same key as "A" + "BC".
std::string KeyPart(const std::string& text) {
    return UpperCaseCopy(FixWidth(text, 50));
}

}  // namespace

std::string SongKey(const SongRecord& record, uint16_t keyNumber) {
    switch (keyNumber) {
        case 1:
            return KeyPart(record.name.Text()) + KeyPart(record.album.Text());
        case 2:
            return KeyPart(record.artist.Text());
        case 3:
            return KeyPart(record.album.Text());
        default:
            return {};
    }
}

std::string AlbumKey(const AlbumRecord& record, uint16_t keyNumber) {
    switch (keyNumber) {
        case 1:
            return KeyPart(record.albumName.Text()) + KeyPart(record.artist.Text());
        case 2:
            return KeyPart(record.artist.Text());
        default:
            return {};
    }
}

std::string SongKeyFromBytes(const uint8_t* bytes, uint16_t keyNumber) {
    return SongKey(SongRecord::Decode(bytes), keyNumber);
}

std::string AlbumKeyFromBytes(const uint8_t* bytes, uint16_t keyNumber) {
    return AlbumKey(AlbumRecord::Decode(bytes), keyNumber);
}
