// Small audio files for the scan's tests and benchmark: the least data each
// format needs to be a valid file (a few silent MPEG frames, a FLAC stream
// header, Ogg pages with the Vorbis or Opus headers, an MP4 movie box, an
// ASF header, RIFF and AIFF sound chunks), with tags written into it by
// TagLib.
#pragma once

#include <string>

enum class AudioFormat { mp3Id3v2, mp3Id3v1, flac, oggVorbis, opus, m4a, wma, wav, aiff };

inline constexpr AudioFormat allAudioFormats[] = {
    AudioFormat::mp3Id3v2,  AudioFormat::mp3Id3v1, AudioFormat::flac,
    AudioFormat::oggVorbis, AudioFormat::opus,     AudioFormat::m4a,
    AudioFormat::wma,       AudioFormat::wav,      AudioFormat::aiff};

// Tag values in UTF-8; an empty value is not written.
struct SampleTags {
    std::string title, artist, albumArtist, album, genre;
    unsigned year = 0;
};

// ".mp3", ".flac", ...
std::string AudioFormatExtension(AudioFormat format);
// "MP3 (ID3v2)", "FLAC", ... for test names and messages.
std::string AudioFormatName(AudioFormat format);

// Writes a valid file of the format at `path`, with the tags when `tags` is
// given (none at all otherwise). False when it could not be written.
bool AudioSampleWrite(const std::string& path, AudioFormat format, const SampleTags* tags);
