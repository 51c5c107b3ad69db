/*
 * Turns CSV rows into song and album records and back, checking the fields on the way in. For an
 * import, the header row is first matched to the table's columns, giving a ColumnOrder; later rows
 * are rearranged by it and only then read by fixed position into a record. Text fields share one
 * path that composes accents, refuses control characters, converts to code page 437 and measures
 * the result; the article, required, date and media rules come on top. A refusal is a false return
 * with its explanation in reason. The way back to CSV checks nothing.
 */
#include "tools/cadenzo_tool/catalog_rows.h"

#include <optional>

#include "catalog/records/string_helpers.h"
#include "platform/text/cp437.h"
#include "tools/cadenzo_tool/accent_compose.h"
#include "tools/cadenzo_tool/shown_text.h"

// The positions here are the indexes that SongFromRow and SongToRow use, so a change of order has
// to be made in all three places.
const std::vector<std::string> songColumns = {"name", "artist", "album"};
const std::vector<std::string> albumColumns = {"name",         "artist",   "label",
                                               "release_date", "category", "media",
                                               "comment1",     "comment2", "comment3"};
// A copy made at start-up: songColumns has to be defined above it in the same source file, or the
// copy would be taken from a vector not yet built.
const std::vector<std::string> songRequiredColumns = songColumns;
const std::vector<std::string> albumRequiredColumns = {"name", "artist"};

namespace {

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Changes only ASCII letters, whatever the locale, so the bytes of longer UTF-8 sequences pass
// through untouched.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string ControlName(unsigned char c) {
    switch (c) {
        case 0:
            return "NUL";
        case '\t':
            return "a tab";
        case '\n':
            return "a line break";
        case '\r':
            return "a carriage return";
        default: {
            static const char hex[] = "0123456789ABCDEF";
            // The two halves of the byte become two digits: 0x1B gives 1 and 11, hence "U+001B".
            return std::string("U+00") + hex[c >> 4] + hex[c & 15];
        }
    }
}

// The code point of the UTF-8 sequence at `at`, or nothing when the bytes
// there are not a valid sequence (a stray or cut byte, an overlong form).
std::optional<char32_t> Utf8CodePoint(const std::string& utf8, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
    const unsigned char lead = byte(at);
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xF0 && lead < 0xF5 ? 4
                    : lead >= 0xE0                ? 3
                    : lead >= 0xC2 && lead < 0xE0 ? 2
                                                  : 0;
    // A sequence cut off by the end of the string is refused here, before the loop could read past
    // it.
    if (length == 0 || at + length > utf8.size()) return std::nullopt;
    // The shift leaves the payload bits of the lead byte. For C3 B8 the length is 2 and the mask
    // 0x1F, so c starts as 3 and the loop makes it (3 << 6) | 0x38 = 0xF8.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

size_t Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// "U+00F8".
std::string CodePointName(char32_t c) {
    static const char hex[] = "0123456789ABCDEF";
    std::string digits;
    // Digits come out lowest first, so each goes in front. The size test pads to four: 0xF8 gives
    // "00F8", while 0x1F3B5 keeps all five digits.
    for (; c != 0 || digits.size() < 4; c >>= 4) digits.insert(digits.begin(), hex[c & 15]);
    return "U+" + digits;
}

// The field in code page 437, refused when it holds a control character,
// cannot be held or is longer than the capacity. A control character is
// refused although code page 437 can store some of them, because the stored
// byte would come back from export as another character.
std::optional<std::string> Field(const std::string& given, const std::string& column,
                                 size_t capacity, std::string& reason) {
    // Everything below works on the composed text, so the byte positions in the reasons count from
    // 1 in it, not in the text as given.
    const std::string utf8 = AccentsCompose(given);
    // Bytes below 0x80 are never part of a longer UTF-8 sequence.
    for (size_t i = 0; i < utf8.size(); ++i) {
        auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F) {
            reason = column + ": " + ControlName(c) + " at byte " + std::to_string(i + 1) +
                     " (control characters cannot be stored)";
            return std::nullopt;
        }
    }
    size_t bad = 0;
    auto bytes = cp437::FromUtf8(utf8, &bad);
    if (!bytes) {
        reason = column + ": character at byte " + std::to_string(bad + 1);
        // Tells two failures apart: a well-formed character that the code page lacks is quoted
        // with its code point, while broken bytes are reported by position alone.
        if (auto codePoint = Utf8CodePoint(utf8, bad))
            reason += ", '" + utf8.substr(bad, Utf8Length(*codePoint)) + "' (" +
                      CodePointName(*codePoint) + "), has no code page 437 equivalent";
        else
            reason += " is not valid UTF-8 (the file must be UTF-8 text)";
        return std::nullopt;
    }
    // Measured after conversion, where a character takes one byte: 50 letters "é" are 100 bytes of
    // UTF-8 but still fit a capacity of 50.
    if (bytes->size() > capacity) {
        reason = column + ": " + std::to_string(bytes->size()) + " characters, at most " +
                 std::to_string(capacity) + " allowed";
        return std::nullopt;
    }
    return bytes;
}

// Has to pass before a row is indexed, since the record builders read fixed positions without
// further bounds checks.
bool CountRight(const std::vector<std::string>& row, size_t n, std::string& reason) {
    if (row.size() == n) return true;
    reason = std::to_string(row.size()) + (row.size() == 1 ? " field, " : " fields, ") +
             std::to_string(n) + " expected";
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
    // Field has measured the text before the article moves, so the capacity applies to what the
    // file gave.
    out.Assign(MoveLeadingArticle(*f, N));
    return true;
}

// For optional fields: an empty one is stored as empty, and the article stays where it is.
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

bool HeaderRead(const std::vector<std::string>& header, const std::vector<std::string>& columns,
                const std::vector<std::string>& required, ColumnOrder& order, std::string& reason) {
    // The -1 also serves the checks below: a value already set means a name given twice, and one
    // still -1 at the end means a missing column. The header "Artist, name,album" gives {1, 0, 2}
    // for the song columns.
    order.fieldOf.assign(columns.size(), -1);
    order.fieldCount = header.size();
    auto list = [](const std::vector<std::string>& names) {
        std::string out;
        for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
        return out;
    };
    for (size_t f = 0; f < header.size(); ++f) {
        std::string name = Lower(Trimmed(header[f]));
        if (name.empty()) {
            reason = "column " + std::to_string(f + 1) + " has no name (the columns are " +
                     list(columns) + ")";
            return false;
        }
        size_t c = 0;
        while (c < columns.size() && columns[c] != name) ++c;
        if (c == columns.size()) {
            // Quotes the name in the file's own letter case, not the lowered form used for
            // matching.
            reason = "unknown column '" + ShownText(Trimmed(header[f]), 40) +
                     "' (the columns are " + list(columns) + ")";
            return false;
        }
        if (order.fieldOf[c] >= 0) {
            reason = "the column '" + columns[c] + "' is named twice";
            return false;
        }
        order.fieldOf[c] = int(f);
    }
    // Gathered rather than refused at the first, so one message names every missing column.
    std::vector<std::string> missing;
    for (const auto& name : required) {
        // This search has no end test: each required name must also be in columns, as both pairs
        // of lists above ensure.
        size_t c = 0;
        while (columns[c] != name) ++c;
        if (order.fieldOf[c] < 0) missing.push_back(name);
    }
    if (!missing.empty()) {
        reason =
            std::string(missing.size() == 1 ? "the required column '" : "the required columns '") +
            list(missing) + (missing.size() == 1 ? "' is" : "' are") + " missing (" +
            list(required) + " must be named)";
        return false;
    }
    return true;
}

bool RowInOrder(const std::vector<std::string>& row, const ColumnOrder& order,
                std::vector<std::string>& ordered, std::string& reason) {
    if (!CountRight(row, order.fieldCount, reason)) return false;
    // Clears what an earlier row left in ordered, so columns the file lacks stay empty. With
    // fieldOf {1, 0, 2} the row x,y,z becomes y,x,z; the count check above keeps these indexes
    // within the row.
    ordered.assign(order.fieldOf.size(), std::string());
    for (size_t c = 0; c < order.fieldOf.size(); ++c)
        if (order.fieldOf[c] >= 0) ordered[c] = row[size_t(order.fieldOf[c])];
    return true;
}

bool SongFromRow(const std::vector<std::string>& row, SongRecord& song, std::string& reason) {
    song = SongRecord{};
    // Every field is checked for its length before the article rule runs on any.
    if (!CountRight(row, 3, reason)) return false;
    // A first pass whose converted text is dropped. A row with an empty name and a 60-character
    // album is therefore refused for the album; the empty name is found only by Required below.
    // The 50 stands for the capacity of all three fields.
    for (size_t i = 0; i < 3; ++i)
        if (!Field(row[i], songColumns[i], 50, reason)) return false;
    return Required(row[0], "name", song.name, reason) &&
           Required(row[1], "artist", song.artist, reason) &&
           Required(row[2], "album", song.album, reason);
}

bool AlbumFromRow(const std::vector<std::string>& row, AlbumRecord& album, std::string& reason) {
    album = AlbumRecord{};
    if (!CountRight(row, 9, reason)) return false;
    // Stops at the first refusal, with the date and the media left for last. On false the album
    // may be partly filled and must not be stored.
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

// Same order as albumColumns, so that the rows line up with a header written from that list.
std::vector<std::string> AlbumToRow(const AlbumRecord& a) {
    return {Utf8(a.albumName.Text()),   Utf8(a.artist.Text()),   Utf8(a.label.Text()),
            Utf8(a.releaseDate.Text()), Utf8(a.category.Text()), MediaText(a.media),
            Utf8(a.comment1.Text()),    Utf8(a.comment2.Text()), Utf8(a.comment3.Text())};
}

std::string MediaText(uint16_t media) {
    std::string out;
    for (size_t bit = 0; bit < mediaNames.size(); ++bit) {
        // Bit n stands for entry n of mediaNames: 5 gives the first and third names, 0 gives an
        // empty text, and bits beyond the list are left out.
        if ((media & (1u << bit)) == 0) continue;
        if (!out.empty()) out += ';';
        out += mediaNames[bit];
    }
    return out;
}

bool MediaParse(const std::string& text, uint16_t& media, std::string& reason) {
    media = 0;
    size_t start = 0;
    // With "CD;LP" start goes 0, 3, 6 and the loop ends because 6 exceeds the size of 5. Empty
    // parts, as in an empty text or after a trailing ';', are skipped.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string name = Lower(Trimmed(text.substr(start, end - start)));
        if (!name.empty()) {
            bool known = false;
            for (size_t bit = 0; bit < mediaNames.size(); ++bit) {
                if (Lower(std::string(mediaNames[bit])) == name) {
                    // Or-ing makes a repeated name harmless and the order of names irrelevant.
                    media = static_cast<uint16_t>(media | (1u << bit));
                    known = true;
                }
            }
            if (!known) {
                reason = "media: unknown medium '" +
                         ShownText(Trimmed(text.substr(start, end - start)), 40) +
                         "' (CD, LP, Cassette, 45, EP, DAT)";
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}
