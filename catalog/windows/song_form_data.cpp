#include "catalog/windows/song_form_data.h"

std::array<uint8_t, SongFormData::storedSize> SongFormData::Encode() const {
    std::array<uint8_t, storedSize> out{};
    name.Encode(out.data());
    artist.Encode(out.data() + 51);
    album.Encode(out.data() + 102);
    return out;
}

SongFormData SongFormData::Decode(const uint8_t* bytes) {
    SongFormData f;
    f.name = CountedString<50>::Decode(bytes);
    f.artist = CountedString<50>::Decode(bytes + 51);
    f.album = CountedString<50>::Decode(bytes + 102);
    return f;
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
