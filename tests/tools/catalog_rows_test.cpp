/*
 * Checks how rows of text become song and album records, and how albums become rows again. A
 * header is first turned into a column order, each row is then brought into the fixed field order,
 * and only after that are its fields checked, converted from UTF-8 to code page 437 and stored. A
 * step that refuses its input returns false and explains why in a reason string, which the tests
 * mostly match in part. The cases sit in tables, so a new rule usually needs only a new line.
 */
#include "tools/cadenzo_tool/catalog_rows.h"

#include <gtest/gtest.h>

namespace {

// Takes a string because one accented letter is two bytes in UTF-8: fifty times "\xC3\xB6" is 100
// bytes but 50 characters once converted.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A leading article moves to the end and keeps its case, so "the end" becomes "end, the". The move
// makes a text one character longer, since ", The" replaces "The ": 4 + 46 characters are exactly
// 50, but the moved form would need 51, so that text stays as typed. Byte positions in the reasons
// count from 1 and refer to the UTF-8 input.
TEST(CatalogRows, SongRowsPassTheWindowsRules) {
    struct Case {
        std::vector<std::string> row;
        bool stored;
        // The name and artist are compared only for stored rows and are given in code page 437,
        // where the o with diaeresis is the single byte 0x94. The reason part is compared only for
        // refused rows.
        std::string name, artist, reasonPart;
    } cases[] = {
        {{"Help", "The Beatles", "Help!"}, true, "Help", "Beatles, The", ""},
        {{"the end", "Doors", "X"}, true, "end, the", "Doors", ""},
        // UTF-8 in, code page 437 stored.
        {{"Ace", "Mot\xC3\xB6rhead", "X"}, true, "Ace", "Mot\x94rhead", ""},
        // The same letter decomposed: an o and a combining diaeresis.
        {{"Ace", "Moto\xCC\x88rhead", "X"}, true, "Ace", "Mot\x94rhead", ""},
        {{"", "a", "b"}, false, "", "", "name: empty"},
        {{"a", "b"}, false, "", "", "2 fields, 3 expected"},
        // A character outside code page 437 is named; a byte that is not UTF-8 is told apart.
        {{"a", "\xF0\x9F\x8E\xB5", "b"},
         false,
         "",
         "",
         "artist: character at byte 1, '\xF0\x9F\x8E\xB5' (U+1F3B5), has no code page 437"},
        {{"a", "Bj\xC3\xB8rk", "b"},
         false,
         "",
         "",
         "artist: character at byte 3, '\xC3\xB8' (U+00F8), has no code page 437 equivalent"},
        {{"a", "caf\xE9", "b"}, false, "", "", "artist: character at byte 4 is not valid UTF-8"},
        {{"a", "\xC0\xAF", "b"}, false, "", "", "artist: character at byte 1 is not valid UTF-8"},
        // Length counts code page 437 characters, before the article rule.
        {{std::string(50, 'x'), "a", "b"}, true, std::string(50, 'x'), "a", ""},
        {{std::string(51, 'x'), "a", "b"}, false, "", "", "name: 51 characters, at most 50"},
        // 50 letters of two UTF-8 bytes each are 50 characters of code page 437.
        {{"a", Repeat("\xC3\xB6", 50), "b"}, true, "a", std::string(50, '\x94'), ""},
        {{"a", Repeat("\xC3\xB6", 51), "b"}, false, "", "", "artist: 51 characters"},
        {{std::string(50, '\xC3') /* cut UTF-8 */, "a", "b"},
         false,
         "",
         "",
         "name: character at byte 1 is not valid UTF-8"},
        // A 50-character text with the article is kept as typed: the moved
        // form would not fit.
        {{"The " + std::string(46, 'y'), "a", "b"}, true, "The " + std::string(46, 'y'), "a", ""},
        // Control characters are refused: export could not give them back.
        {{"a\tb", "a", "b"}, false, "", "", "name: a tab at byte 2"},
        {{"a", "two\nlines", "b"}, false, "", "", "artist: a line break at byte 4"},
        {{"a", "b", "cr\r"}, false, "", "", "album: a carriage return at byte 3"},
        {{std::string("nul\0", 4), "a", "b"}, false, "", "", "name: NUL at byte 4"},
        {{"a", "\x7F", "b"}, false, "", "", "artist: U+007F at byte 1"},
        {{"a", "\x1B[31m", "b"}, false, "", "", "artist: U+001B at byte 1"},
        // The PC's graphic symbols for the low bytes are characters like any other.
        {{"\xE2\x98\xBA", "a", "b"}, true, "\x01", "a", ""},
    };
    for (const auto& c : cases) {
        SongRecord s;
        std::string reason;
        bool ok = SongFromRow(c.row, s, reason);
        EXPECT_EQ(ok, c.stored) << c.row[0] << " " << reason;
        if (ok) {
            EXPECT_EQ(s.name.Text(), c.name);
            EXPECT_EQ(s.artist.Text(), c.artist);
            EXPECT_EQ(s.status, 0);
        } else {
            // A refused row needs a reason part in the table, because searching for an empty
            // string succeeds with any reason.
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        }
    }
}

// Starts from one valid row that needs every kind of conversion: an article to move, dashes in the
// date to turn into slashes, and media names in mixed case with stray spaces.
TEST(CatalogRows, AlbumRowsDatesAndMedia) {
    std::vector<std::string> row = {"The Wall",    "Pink Floyd", "Harvest", "11-30-79", "Rock",
                                    "cd; LP ;DAT", "one",        "",        "three"};
    AlbumRecord a;
    std::string reason;
    ASSERT_TRUE(AlbumFromRow(row, a, reason)) << reason;
    EXPECT_EQ(a.albumName.Text(), "Wall, The");
    EXPECT_EQ(a.releaseDate.Text(), "11/30/79");
    EXPECT_EQ(a.media, mediaCd | mediaLp | mediaDat);
    EXPECT_EQ(a.label.Text(), "Harvest");
    // The way back gives the stored form, not the typed one: the article stays at the end and the
    // media come out in their standard spelling without spaces.
    EXPECT_EQ(AlbumToRow(a),
              (std::vector<std::string>{"Wall, The", "Pink Floyd", "Harvest", "11/30/79", "Rock",
                                        "CD;LP;DAT", "one", "", "three"}));

    struct Bad {
        // Index into the row above: 1 is the artist, 2 the label, 3 the release date, 5 the media
        // and 6 the first comment.
        size_t column;
        std::string value, reasonPart;
    } bad[] = {{3, "Jan 93", "invalid date"},
               {3, "12.25.93", "invalid date"},
               {3, "123456789", "at most 8"},
               {5, "CD;8-track", "unknown medium '8-track'"},
               {1, "", "artist: empty"},
               {2, std::string(26, 'l'), "label: 26 characters"},
               {6, std::string(41, 'c'), "comment1: 41"}};
    for (const auto& b : bad) {
        // A fresh copy of the valid row, so only the one replaced column can be the cause of the
        // refusal.
        std::vector<std::string> r = row;
        r[b.column] = b.value;
        EXPECT_FALSE(AlbumFromRow(r, a, reason)) << b.value;
        EXPECT_NE(reason.find(b.reasonPart), std::string::npos) << reason;
    }
    // The date may be empty or incomplete; these texts are stored exactly as typed.
    for (std::string ok : {"", "1993", "//"}) {
        std::vector<std::string> r = row;
        r[3] = ok;
        EXPECT_TRUE(AlbumFromRow(r, a, reason)) << ok << reason;
        EXPECT_EQ(a.releaseDate.Text(), ok);
    }
}

// Column names are matched without regard to case or surrounding spaces. An unknown column is
// reported ahead of a missing one: the header with 'title' also lacks 'name', but the reason
// speaks of 'title'.
TEST(CatalogRows, HeaderColumnsByNameInAnyOrder) {
    struct Case {
        bool songs;
        std::vector<std::string> header;
        // For each field in its fixed order, the header column that holds it, or -1 if there is
        // none. The header album, NAME, artist gives {1, 2, 0}: the name is in column 1, the
        // artist in 2 and the album in 0.
        std::vector<int> fieldOf;  // empty: refused
        std::string reasonPart;
    } cases[] = {
        {true, {"Name", " artist ", "ALBUM"}, {0, 1, 2}, ""},
        {true, {"album", "NAME", "artist"}, {1, 2, 0}, ""},
        {true, {"name", "artist"}, {}, "the required column 'album' is missing"},
        {true, {"artist"}, {}, "the required columns 'name,album' are missing"},
        {true, {"title", "artist", "album"}, {}, "unknown column 'title'"},
        {true, {"name", "artist", "album", "year"}, {}, "unknown column 'year'"},
        {true, {"name", "Name", "artist", "album"}, {}, "the column 'name' is named twice"},
        // Nothing from the file reaches the terminal as a control sequence,
        // and a name is shown at most 40 characters long.
        {true, {"\x1B[31mred\x07", "artist", "album"}, {}, "unknown column '\\x1B[31mred\\x07' ("},
        {true, {"caf\xC3\xA9\xC2\x9B\xFF"}, {}, "unknown column 'caf\xC3\xA9\\xC2\\x9B\\xFF' ("},
        {true, {std::string(50, 'y')}, {}, "unknown column '" + std::string(40, 'y') + "...' ("},
        {false, {"artist", "name"}, {1, 0, -1, -1, -1, -1, -1, -1, -1}, ""},
        {false, {"name", "label"}, {}, "the required column 'artist' is missing"},
    };
    for (const auto& c : cases) {
        ColumnOrder order;
        std::string reason;
        bool ok = HeaderRead(c.header, c.songs ? songColumns : albumColumns,
                             c.songs ? songRequiredColumns : albumRequiredColumns, order, reason);
        EXPECT_EQ(ok, !c.fieldOf.empty()) << c.header[0] << ": " << reason;
        if (ok)
            EXPECT_EQ(order.fieldOf, c.fieldOf) << c.header[0];
        else
            EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    }

    // Rows follow their header's order; a column left out is an empty field.
    ColumnOrder order;
    std::string reason;
    ASSERT_TRUE(HeaderRead({"artist", "name"}, albumColumns, albumRequiredColumns, order, reason));
    std::vector<std::string> ordered;
    ASSERT_TRUE(RowInOrder({"Pink Floyd", "The Wall"}, order, ordered, reason));
    // Only the order changes at this step; "The Wall" keeps its article in front until
    // AlbumFromRow converts it.
    EXPECT_EQ(ordered,
              (std::vector<std::string>{"The Wall", "Pink Floyd", "", "", "", "", "", "", ""}));
    AlbumRecord a;
    EXPECT_TRUE(AlbumFromRow(ordered, a, reason)) << reason;
    // A row is measured against its own header, which has two columns, and not against the nine
    // album fields.
    EXPECT_FALSE(RowInOrder({"one"}, order, ordered, reason));
    EXPECT_EQ(reason, "1 field, 2 expected");
}

TEST(CatalogRows, MediaText) {
    EXPECT_EQ(MediaText(0), "");
    // The order of the names is fixed by MediaText, whatever order they were typed in.
    EXPECT_EQ(MediaText(mediaAllBits), "CD;LP;Cassette;45;EP;DAT");
    uint16_t media = 0;
    std::string reason;
    EXPECT_TRUE(MediaParse("", media, reason));
    EXPECT_EQ(media, 0);
    // Neither the order nor the case of the names matters when they are parsed.
    EXPECT_TRUE(MediaParse("45;ep;cassette", media, reason));
    EXPECT_EQ(media, mediaSingle45 | mediaEp | mediaCassette);
}

}  // namespace
