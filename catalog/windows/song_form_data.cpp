/*
 * Converts a song window's values to and from a SongRecord, and by way of that record to and from
 * the window's bytes.
 */
#include "catalog/windows/song_form_data.h"

#include "catalog/windows/form_layout.h"

std::array<uint8_t, SongFormData::storedSize> SongFormData::Encode() const {
    // The stored record is 157 bytes; dropping its four status bytes leaves the 153 of the form.
    return FormBytesOf<storedSize>(Record());
}

SongFormData SongFormData::Decode(const uint8_t* bytes) {
    return Of(FormRecordOf<storedSize, SongRecord>(bytes));
}

SongRecord SongFormData::Record() const {
    SongRecord r;
    r.status = 0;
    r.name = name;
    r.artist = artist;
    r.album = album;
    return r;
}

SongFormData SongFormData::Of(const SongRecord& record) {
    SongFormData f;
    f.name = record.name;
    f.artist = record.artist;
    f.album = record.album;
    return f;
}
