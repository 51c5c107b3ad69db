/*
 * Builds minimal audio files as bytes in memory, writes them to disk and has TagLib add the tags.
 * AudioSampleWrite is the entry point: it takes the bytes for a format from Data, which picks one
 * builder, and the builders assemble them from the small endian, zero-fill and literal helpers.
 * The untagged file must be complete on disk before TagLib opens it by path, since tagging is an
 * edit of an existing file. No state is kept between calls.
 */
#include "tests/tools/support/audio_samples.h"

#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggpage.h>
#include <taglib/tag.h>
#include <taglib/tbytevectorlist.h>
#include <taglib/tpropertymap.h>

#include <fstream>

namespace {

using TagLib::ByteVector;

// Only the low 16 bits survive the cast; least significant byte first, so 312 (0x0138) becomes 38
// 01.
ByteVector Le16(unsigned v) {
    return ByteVector::fromShort(static_cast<short>(v), false);
}
ByteVector Le32(unsigned v) {
    return ByteVector::fromUInt(v, false);
}
ByteVector Le64(unsigned long long v) {
    return ByteVector::fromLongLong(static_cast<long long>(v), false);
}
ByteVector Be16(unsigned v) {
    return ByteVector::fromShort(static_cast<short>(v), true);
}
ByteVector Be32(unsigned v) {
    return ByteVector::fromUInt(v, true);
}
ByteVector Zeros(unsigned n) {
    return ByteVector(n, '\0');
}
// The length is passed explicitly because some literals contain NUL bytes, at which a plain C
// string would end.
ByteVector Bytes(const char* text, unsigned n) {
    return ByteVector(text, n);
}

// Silent MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz, mono: 417 bytes each.
ByteVector Mpeg() {
    ByteVector data;
    for (int i = 0; i < 3; ++i) {
        ByteVector frame = Zeros(417);
        // The frame length follows from this header: 144 * 128000 / 44100 = 417.96, cut to 417 as
        // the padding bit is clear. Changing the bit rate or sample rate here means changing the
        // frame size too, or the next header is not where a parser looks for it.
        frame[0] = char(0xFF), frame[1] = char(0xFB), frame[2] = char(0x90), frame[3] = char(0xC0);
        data.append(frame);
    }
    return data;
}

// "fLaC", the last (and only) metadata block STREAMINFO, then a frame header.
ByteVector Flac() {
    ByteVector data("fLaC");
    // 0x80 is the last-block flag with type 0 (STREAMINFO); the other three bytes are the length,
    // 0x22 = 34, which must match the size of info.
    data.append(Bytes("\x80\x00\x00\x22", 4));
    ByteVector info = Zeros(34);
    info[0] = 0x10, info[2] = 0x10;  // block sizes 4096
    // 20 bits sample rate 44100, 3 bits channels - 1, 5 bits bits per sample - 1.
    unsigned long long packed = (44100ULL << 44) | (15ULL << 36);
    // Stored big-endian in bytes 10 to 17 as 0A C4 40 F0 00 00 00 00. The channel bits are 0 for
    // mono, and the low 36 bits, the total sample count, are 0 for unknown.
    for (int i = 0; i < 8; ++i) info[10 + i] = char((packed >> (56 - 8 * i)) & 0xFF);
    data.append(info);
    ByteVector frame = Zeros(16);
    frame[0] = char(0xFF), frame[1] = char(0xF8);
    data.append(frame);
    return data;
}

TagLib::ByteVectorList List(const ByteVector& one) {
    TagLib::ByteVectorList list;
    list.append(one);
    return list;
}

// Ogg pages: the first packet alone on the first page, the other header
// packets on the next, and a last page of audio, so that the header pages
// are never the stream's last.
ByteVector Ogg(const ByteVector& first, const TagLib::ByteVectorList& headers, unsigned serial) {
    ByteVector data;
    auto add = [&](const TagLib::ByteVectorList& packets, int page, bool last) {
        // SinglePagePerGroup keeps a small packet list on one page, which is why the callers below
        // can number the pages 0, 1 and 2 outright. Headers too big for one page would be split
        // and upset that numbering. The returned pages belong to the caller, hence the delete.
        for (TagLib::Ogg::Page* p : TagLib::Ogg::Page::paginate(
                 packets, TagLib::Ogg::Page::SinglePagePerGroup, serial, page, false, true, last)) {
            data.append(p->render());
            delete p;
        }
    };
    add(List(first), 0, false);
    add(headers, 1, false);
    add(List(Zeros(4)), 2, true);
    return data;
}

ByteVector Vorbis() {
    ByteVector id = Bytes("\x01vorbis", 7);
    id.append(Le32(0));
    id.append(char(1));
    id.append(Le32(44100));
    // Maximum, nominal and minimum bit rate; 0 leaves a bound unset.
    id.append(Le32(0));
    id.append(Le32(128000));
    id.append(Le32(0));
    // Two block size exponents in one byte: the low four bits, 8, give 256 samples and the high
    // four, 11, give 2048. The 1 after it is the framing bit.
    id.append(char(0xB8));
    id.append(char(1));
    ByteVector comment = Bytes("\x03vorbis", 7);
    // An empty vendor string and a count of no comments, so the stream starts untagged.
    comment.append(Le32(0));
    comment.append(Le32(0));
    comment.append(char(1));
    ByteVector setup = Bytes("\x05vorbis", 7);
    setup.append(Zeros(8));
    TagLib::ByteVectorList headers;
    headers.append(comment);
    headers.append(setup);
    return Ogg(id, headers, 1234);
}

ByteVector Opus() {
    ByteVector head = Bytes("OpusHead", 8);
    head.append(char(1));
    head.append(char(1));
    // Pre-skip in samples, then the input sample rate, the output gain and channel mapping family
    // 0, which needs no mapping table after it.
    head.append(Le16(312));
    head.append(Le32(48000));
    head.append(Le16(0));
    head.append(char(0));
    ByteVector tags = Bytes("OpusTags", 8);
    tags.append(Le32(0));
    tags.append(Le32(0));
    return Ogg(head, List(tags), 4321);
}

// The size field counts its own four bytes and the name's four: the 100-byte mvhd body gives 108,
// and the moov around it 116. The name must have at least four characters.
ByteVector Atom(const char* name, const ByteVector& body) {
    ByteVector atom = Be32(8 + body.size());
    atom.append(ByteVector(name, 4));
    atom.append(body);
    return atom;
}

ByteVector Mp4() {
    ByteVector type("M4A ");
    type.append(Be32(0));
    type.append(ByteVector("M4A mp42isom"));
    ByteVector data = Atom("ftyp", type);
    data.append(Atom("moov", Atom("mvhd", Zeros(100))));
    data.append(Atom("mdat", Zeros(16)));
    return data;
}

// The ASF header object with the two objects a file must have: file
// properties and stream properties (GUIDs in their stored byte order).
ByteVector Asf() {
    const unsigned char header[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    const unsigned char fileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                              0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    const unsigned char streamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
    ByteVector objects;
    for (const unsigned char* guid : {fileProperties, streamProperties}) {
        objects.append(ByteVector(reinterpret_cast<const char*>(guid), 16));
        // An object's size includes its 16-byte GUID and this 8-byte field, hence the 24.
        objects.append(Le64(24 + 80));
        objects.append(Zeros(80));
    }
    ByteVector data(reinterpret_cast<const char*>(header), 16);
    // 30 is the header's own fixed part: GUID 16, size 8, object count 4 and two reserved bytes.
    // With two objects of 104 bytes the total is 238.
    data.append(Le64(30 + objects.size()));
    data.append(Le32(2));
    data.append(char(1));
    data.append(char(2));
    data.append(objects);
    return data;
}

ByteVector Wav() {
    ByteVector format = Le16(1);  // PCM, mono, 8000 Hz, 16 bits
    format.append(Le16(1));
    format.append(Le32(8000));
    format.append(Le32(16000));
    format.append(Le16(2));
    format.append(Le16(16));
    ByteVector body("WAVE");
    body.append(ByteVector("fmt "));
    body.append(Le32(16));
    body.append(format);
    body.append(ByteVector("data"));
    body.append(Le32(4));
    body.append(Zeros(4));
    ByteVector data("RIFF");
    // The RIFF size leaves out the eight bytes of "RIFF" and itself: 40 here, for a file of 48
    // bytes.
    data.append(Le32(body.size()));
    data.append(body);
    return data;
}

ByteVector Aiff() {
    ByteVector common = Be16(1);  // mono, 2 frames, 16 bits, 44100 Hz (80-bit float)
    common.append(Be32(2));
    common.append(Be16(16));
    // The exponent 0x400E less the bias 0x3FFF is 15, so the mantissa's top 16 bits, 0xAC44, read
    // directly as 44100.
    common.append(Bytes("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10));
    ByteVector body("AIFF");
    body.append(ByteVector("COMM"));
    body.append(Be32(18));
    body.append(common);
    body.append(ByteVector("SSND"));
    // Offset and block size, four zero bytes each, then two 16-bit frames.
    body.append(Be32(12));
    body.append(Zeros(12));
    ByteVector data("FORM");
    data.append(Be32(body.size()));
    data.append(body);
    return data;
}

ByteVector Data(AudioFormat format) {
    switch (format) {
        case AudioFormat::mp3Id3v2:
        case AudioFormat::mp3Id3v1:
            return Mpeg();
        case AudioFormat::flac:
            return Flac();
        case AudioFormat::oggVorbis:
            return Vorbis();
        case AudioFormat::opus:
            return Opus();
        case AudioFormat::m4a:
            return Mp4();
        case AudioFormat::wma:
            return Asf();
        case AudioFormat::wav:
            return Wav();
        case AudioFormat::aiff:
            return Aiff();
    }
    // Reached only with a value outside the enumeration; the file written would then be empty.
    return {};
}

TagLib::String Text(const std::string& utf8) {
    return TagLib::String(utf8, TagLib::String::UTF8);
}

}  // namespace

// TagLib's FileRef goes by the extension first, so a path given to AudioSampleWrite should end in
// this one. Both MP3 formats share it, so their files need different stems.
std::string AudioFormatExtension(AudioFormat format) {
    switch (format) {
        case AudioFormat::mp3Id3v2:
        case AudioFormat::mp3Id3v1:
            return ".mp3";
        case AudioFormat::flac:
            return ".flac";
        case AudioFormat::oggVorbis:
            return ".ogg";
        case AudioFormat::opus:
            return ".opus";
        case AudioFormat::m4a:
            return ".m4a";
        case AudioFormat::wma:
            return ".wma";
        case AudioFormat::wav:
            return ".wav";
        case AudioFormat::aiff:
            return ".aiff";
    }
    return "";
}

// Distinct for every format and made of letters and digits only, as GoogleTest requires of
// parameterized test names.
std::string AudioFormatName(AudioFormat format) {
    switch (format) {
        case AudioFormat::mp3Id3v2:
            return "Mp3Id3v2";
        case AudioFormat::mp3Id3v1:
            return "Mp3Id3v1";
        case AudioFormat::flac:
            return "Flac";
        case AudioFormat::oggVorbis:
            return "OggVorbis";
        case AudioFormat::opus:
            return "Opus";
        case AudioFormat::m4a:
            return "M4a";
        case AudioFormat::wma:
            return "Wma";
        case AudioFormat::wav:
            return "Wav";
        case AudioFormat::aiff:
            return "Aiff";
    }
    return "";
}

bool AudioSampleWrite(const std::string& path, AudioFormat format, const SampleTags* tags) {
    {
        // The inner scope closes the stream, flushing its buffer, before TagLib opens the same
        // path.
        ByteVector data = Data(format);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(data.data(), data.size());
        if (!out) return false;
    }
    if (tags == nullptr) return true;
    // ID3v1 has no album artist field, so that value is dropped here, and its text fields hold at
    // most 30 bytes.
    if (format == AudioFormat::mp3Id3v1) {
        TagLib::MPEG::File file(path.c_str(), false);
        if (!file.isValid()) return false;
        TagLib::Tag* tag = file.ID3v1Tag(true);
        tag->setTitle(Text(tags->title));
        tag->setArtist(Text(tags->artist));
        tag->setAlbum(Text(tags->album));
        tag->setGenre(Text(tags->genre));
        tag->setYear(tags->year);
        return file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripOthers);
    }
    TagLib::PropertyMap properties;
    auto set = [&](const char* key, const std::string& value) {
        if (!value.empty()) properties.insert(key, TagLib::StringList(Text(value)));
    };
    set("TITLE", tags->title);
    set("ARTIST", tags->artist);
    set("ALBUMARTIST", tags->albumArtist);
    set("ALBUM", tags->album);
    set("GENRE", tags->genre);
    // A year of 0 means none, so no DATE is written.
    if (tags->year != 0) set("DATE", std::to_string(tags->year));
    if (format == AudioFormat::mp3Id3v2) {
        TagLib::MPEG::File file(path.c_str(), false);
        if (!file.isValid()) return false;
        // Filling and saving the ID3v2 tag alone keeps the sample to one kind of tag.
        file.ID3v2Tag(true)->setProperties(properties);
        return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
    }
    TagLib::FileRef ref(path.c_str(), false);
    if (ref.isNull()) return false;
    // The property names are format-neutral and TagLib maps them to native fields; ALBUMARTIST,
    // for example, becomes aART in MP4.
    ref.file()->setProperties(properties);
    return ref.save();
}
