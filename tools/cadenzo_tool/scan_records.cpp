#include "tools/cadenzo_tool/scan_records.h"

#include <optional>

#include "catalog/records/string_helpers.h"
#include "platform/text/cp437.h"
#include "tools/cadenzo_tool/accent_compose.h"

namespace {

class Maker {
  public:
    explicit Maker(ScanRecords& result) : result_(result) {}

    // The value in code page 437 cut to `capacity`, or nothing (and the file
    // skipped) when it cannot be stored as it is.
    std::optional<std::string> Text(const std::string& utf8, const std::string& what,
                                    size_t capacity) {
        for (char c : utf8)
            if (static_cast<unsigned char>(c) < 0x20)
                return Skip(what + " has a control character (a tab or a line break)");
        // The symbols code page 437 shows for its bytes below 32 (a note, a
        // heart) would be control characters in the report files: text
        // fields hold none of them.
        auto bytes = cp437::FromUtf8(AccentsCompose(utf8));
        bool printable = bytes.has_value();
        for (size_t i = 0; printable && i < bytes->size(); ++i)
            printable = static_cast<unsigned char>((*bytes)[i]) >= 0x20;
        if (!printable) return Skip(what + " has characters outside the catalogue's character set");
        if (bytes->size() > capacity) {
            bytes->resize(capacity);
            Cut(what, capacity);
        }
        return bytes;
    }

    void Cut(const std::string& what, size_t capacity) {
        std::string note = what + " to " + std::to_string(capacity) + " characters";
        for (const std::string& n : result_.cut)
            if (n == note) return;
        result_.cut.push_back(note);
    }

    std::nullopt_t Skip(const std::string& reason) {
        if (!result_.skipped) {
            result_.skipped = true;
            result_.reason = reason;
        }
        return std::nullopt;
    }

  private:
    ScanRecords& result_;
};

constexpr size_t songCapacity = decltype(SongRecord::name)::capacity;

}  // namespace

ScanRecords ScanRecordsMake(const AudioTags& tags) {
    ScanRecords r;
    Maker maker(r);
    // A value of spaces alone (some taggers write one for a field left
    // blank) is no value: it would store a song without a visible name.
    auto blank = [](const std::string& value) {
        return value.find_first_not_of(' ') == std::string::npos;
    };
    if (blank(tags.title)) {
        maker.Skip("no title in its tags");
        return r;
    }
    // The song's artist is the performer; the album's is the album artist.
    const bool artistGiven = !blank(tags.artist);
    const std::string& songArtist = artistGiven ? tags.artist : tags.albumArtist;
    const std::string& albumArtist = blank(tags.albumArtist) ? tags.artist : tags.albumArtist;
    if (blank(songArtist)) {
        maker.Skip("no artist in its tags");
        return r;
    }
    if (blank(tags.album)) {
        maker.Skip("no album in its tags");
        return r;
    }
    auto title = maker.Text(tags.title, "title", songCapacity);
    auto artist = maker.Text(songArtist, artistGiven ? "artist" : "album artist", songCapacity);
    auto album = maker.Text(tags.album, "album", songCapacity);
    auto albumBy = maker.Text(albumArtist, blank(tags.albumArtist) ? "artist" : "album artist",
                              decltype(AlbumRecord::artist)::capacity);
    auto genre = maker.Text(tags.genre, "genre", decltype(AlbumRecord::category)::capacity);
    if (r.skipped) return r;

    r.song.name.Assign(MoveLeadingArticle(*title, songCapacity));
    r.song.artist.Assign(MoveLeadingArticle(*artist, songCapacity));
    r.song.album.Assign(MoveLeadingArticle(*album, songCapacity));

    r.album.albumName = r.song.album;
    r.album.artist.Assign(MoveLeadingArticle(*albumBy, decltype(AlbumRecord::artist)::capacity));
    if (tags.year != 0) {
        std::string digits = std::to_string(tags.year);
        constexpr size_t dateCapacity = decltype(AlbumRecord::releaseDate)::capacity;
        if (digits.size() > dateCapacity) {
            digits.resize(dateCapacity);
            maker.Cut("year", dateCapacity);
        }
        r.album.releaseDate.Assign(digits);
    }
    r.album.category.Assign(*genre);
    return r;
}
