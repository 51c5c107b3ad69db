/*
 * Decodes a raw song or album record and joins its text fields into one phrase, each converted
 * from code page 437 to UTF-8 and quoted. The pointer must reach a whole record.
 */
#include "tools/cadenzo_tool/record_words.h"

#include "catalog/records/catalog_records.h"
#include "platform/text/cp437.h"

namespace {

std::string Quoted(const std::string& stored) {
    return "'" + cp437::ToUtf8(stored, false) + "'";
}

}  // namespace

std::string SongWords(const std::uint8_t* record) {
    SongRecord s = SongRecord::Decode(record);
    return "song " + Quoted(s.name.Text()) + " by " + Quoted(s.artist.Text()) + " on " +
           Quoted(s.album.Text());
}

std::string AlbumWords(const std::uint8_t* record) {
    AlbumRecord a = AlbumRecord::Decode(record);
    return "album " + Quoted(a.albumName.Text()) + " by " + Quoted(a.artist.Text());
}
