// The tags of one audio file, read with TagLib: MP3 (ID3v2, else ID3v1),
// FLAC, Ogg Vorbis and Opus, MP4/M4A, WMA, WAV and AIFF. The file is opened
// for reading only (its tags are never written), without following a link
// when it was found in a folder, and its format is taken from its name and,
// failing that, from its content.
#pragma once

#include <string>

struct AudioTags {
    bool readable = false;
    std::string problem;  // when not readable: why ("not a readable audio file")
    // Tag values in UTF-8, empty when the tag is absent.
    std::string title, artist, albumArtist, album, genre;
    unsigned year = 0;  // 0 when absent
};

// Reads the tags of the file at `path`. `noFollow`: refuse a symbolic link.
AudioTags AudioTagsRead(const std::string& path, bool noFollow);
