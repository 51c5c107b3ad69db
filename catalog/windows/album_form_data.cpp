/*
 * Converts between form values, album records and form bytes. The byte forms go through the
 * record, so the record's layout also fixes the form's: 282 bytes less the 4 of the status give
 * 278.
 */
#include "catalog/windows/album_form_data.h"

#include "catalog/windows/form_layout.h"

std::array<uint8_t, AlbumFormData::storedSize> AlbumFormData::Encode() const {
    return FormBytesOf<storedSize>(Record());
}

AlbumFormData AlbumFormData::Decode(const uint8_t* bytes) {
    return Of(FormRecordOf<storedSize, AlbumRecord>(bytes));
}

// A new field must be copied here and in Of, or it falls back to its default on the way through.
AlbumRecord AlbumFormData::Record() const {
    AlbumRecord r;
    r.status = 0;
    r.albumName = albumName;
    r.artist = artist;
    r.label = label;
    r.releaseDate = releaseDate;
    r.category = category;
    r.media = media;
    r.comment1 = comment1;
    r.comment2 = comment2;
    r.comment3 = comment3;
    return r;
}

// The status is dropped, so Record() on the result gives 0 whatever the source held.
AlbumFormData AlbumFormData::Of(const AlbumRecord& record) {
    AlbumFormData f;
    f.albumName = record.albumName;
    f.artist = record.artist;
    f.label = record.label;
    f.releaseDate = record.releaseDate;
    f.category = record.category;
    f.media = record.media;
    f.comment1 = record.comment1;
    f.comment2 = record.comment2;
    f.comment3 = record.comment3;
    return f;
}
