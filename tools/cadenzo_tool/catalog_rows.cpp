#include "tools/cadenzo_tool/catalog_rows.h"

#include <optional>

#include "catalog/records/string_helpers.h"
#include "platform/text/cp437.h"

const std::vector<std::string> songColumns = {"name", "artist", "album"};
const std::vector<std::string> albumColumns = {"name",         "artist",   "label",
                                               "release_date", "category", "media",
                                               "comment1",     "comment2", "comment3"};

namespace {

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The field in code page 437, refused when it cannot be held or is longer
// than the capacity.
std::optional<std::string> Field(const std::string& utf8, const std::string& column,
                                 size_t capacity, std::string& reason) {
    size_t bad = 0;
    auto bytes = cp437::FromUtf8(utf8, &bad);
    if (!bytes) {
        reason = column + ": character at byte " + std::to_string(bad + 1) +
                 " is not valid UTF-8 or has no code page 437 equivalent";
        return std::nullopt;
    }
    if (bytes->size() > capacity) {
        reason = column + ": " + std::to_string(bytes->size()) + " characters, at most " +
                 std::to_string(capacity) + " allowed";
        return std::nullopt;
    }
    return bytes;
}

bool CountRight(const std::vector<std::string>& row, size_t n, std::string& reason) {
    if (row.size() == n) return true;
    reason = std::to_string(row.size()) + " fields, " + std::to_string(n) + " expected";
    return false;
}

// A required field with the article rule, as the entry windows' lines do.
template <size_t N>
bool Required(const std::string& utf8, const std::string& column, CountedString<N>& out,
              std::string& reason) {
    auto f = Field(utf8, column, N, reason);
    if (!f) return false;
    if (f->empty()) {
        reason = column + ": empty (required)";
        return false;
    }
    out.Assign(MoveLeadingArticle(*f, N));
    return true;
}

template <size_t N>
bool Plain(const std::string& utf8, const std::string& column, CountedString<N>& out,
           std::string& reason) {
    auto f = Field(utf8, column, N, reason);
    if (!f) return false;
    out.Assign(*f);
    return true;
}

std::string Utf8(const std::string& stored) {
    return cp437::ToUtf8(stored, false);
}

}  // namespace

bool HeaderMatches(const std::vector<std::string>& row, const std::vector<std::string>& columns) {
    if (row.size() != columns.size()) return false;
    for (size_t i = 0; i < row.size(); ++i)
        if (Lower(Trimmed(row[i])) != columns[i]) return false;
    return true;
}

bool SongFromRow(const std::vector<std::string>& row, SongRecord& song, std::string& reason) {
    song = SongRecord{};
    // Every field is checked for its length before the article rule runs on any.
    if (!CountRight(row, 3, reason)) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!Field(row[i], songColumns[i], 50, reason)) return false;
    return Required(row[0], "name", song.name, reason) &&
           Required(row[1], "artist", song.artist, reason) &&
           Required(row[2], "album", song.album, reason);
}

bool AlbumFromRow(const std::vector<std::string>& row, AlbumRecord& album, std::string& reason) {
    album = AlbumRecord{};
    if (!CountRight(row, 9, reason)) return false;
    if (!Required(row[0], "name", album.albumName, reason) ||
        !Required(row[1], "artist", album.artist, reason) ||
        !Plain(row[2], "label", album.label, reason) ||
        !Plain(row[4], "category", album.category, reason) ||
        !Plain(row[6], "comment1", album.comment1, reason) ||
        !Plain(row[7], "comment2", album.comment2, reason) ||
        !Plain(row[8], "comment3", album.comment3, reason))
        return false;
    // The release date: '-' becomes '/', then only digits and '/' are allowed.
    auto date = Field(row[3], "release_date", 8, reason);
    if (!date) return false;
    for (char& c : *date)
        if (c == '-') c = '/';
    for (char c : *date) {
        if ((c < '0' || c > '9') && c != '/') {
            reason = "release_date: invalid date (digits and / only)";
            return false;
        }
    }
    album.releaseDate.Assign(*date);
    return MediaParse(row[5], album.media, reason);
}

std::vector<std::string> SongToRow(const SongRecord& song) {
    return {Utf8(song.name.Text()), Utf8(song.artist.Text()), Utf8(song.album.Text())};
}

std::vector<std::string> AlbumToRow(const AlbumRecord& a) {
    return {Utf8(a.albumName.Text()),   Utf8(a.artist.Text()),   Utf8(a.label.Text()),
            Utf8(a.releaseDate.Text()), Utf8(a.category.Text()), MediaText(a.media),
            Utf8(a.comment1.Text()),    Utf8(a.comment2.Text()), Utf8(a.comment3.Text())};
}

std::string MediaText(uint16_t media) {
    std::string out;
    for (size_t bit = 0; bit < mediaNames.size(); ++bit) {
        if ((media & (1u << bit)) == 0) continue;
        if (!out.empty()) out += ';';
        out += mediaNames[bit];
    }
    return out;
}

bool MediaParse(const std::string& text, uint16_t& media, std::string& reason) {
    media = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string name = Lower(Trimmed(text.substr(start, end - start)));
        if (!name.empty()) {
            bool known = false;
            for (size_t bit = 0; bit < mediaNames.size(); ++bit) {
                if (Lower(std::string(mediaNames[bit])) == name) {
                    media = static_cast<uint16_t>(media | (1u << bit));
                    known = true;
                }
            }
            if (!known) {
                reason = "media: unknown medium '" + Trimmed(text.substr(start, end - start)) +
                         "' (CD, LP, Cassette, 45, EP, DAT)";
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}
