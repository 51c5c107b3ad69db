#include "catalog/windows/album_form_data.h"

std::array<uint8_t, AlbumFormData::storedSize> AlbumFormData::Encode() const {
    std::array<uint8_t, storedSize> out{};
    albumName.Encode(out.data());
    artist.Encode(out.data() + 51);
    label.Encode(out.data() + 102);
    releaseDate.Encode(out.data() + 128);
    category.Encode(out.data() + 137);
    out[153] = static_cast<uint8_t>(media);
    out[154] = static_cast<uint8_t>(media >> 8);
    comment1.Encode(out.data() + 155);
    comment2.Encode(out.data() + 196);
    comment3.Encode(out.data() + 237);
    return out;
}

AlbumFormData AlbumFormData::Decode(const uint8_t* bytes) {
    AlbumFormData f;
    f.albumName = CountedString<50>::Decode(bytes);
    f.artist = CountedString<50>::Decode(bytes + 51);
    f.label = CountedString<25>::Decode(bytes + 102);
    f.releaseDate = CountedString<8>::Decode(bytes + 128);
    f.category = CountedString<15>::Decode(bytes + 137);
    f.media = static_cast<uint16_t>(bytes[153] | (bytes[154] << 8));
    f.comment1 = CountedString<40>::Decode(bytes + 155);
    f.comment2 = CountedString<40>::Decode(bytes + 196);
    f.comment3 = CountedString<40>::Decode(bytes + 237);
    return f;
}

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
