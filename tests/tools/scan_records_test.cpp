// The song and album one file's tags give: the entry windows' article rule,
// the fields' capacities, code page 437 and the reasons a file is skipped.
#include "tools/cadenzo_tool/scan_records.h"

#include <gtest/gtest.h>

namespace {

// Builds the input of one case as tags that were read, since readable is set by hand here. The
// last three arguments default to no value, and they follow the album in the order album artist,
// genre, year; a genre therefore needs an explicit "" for the album artist before it, or it would
// be taken as the album artist.
AudioTags Tags(std::string title, std::string artist, std::string album,
               std::string albumArtist = "", std::string genre = "", unsigned year = 0) {
    AudioTags t;
    t.readable = true;
    t.title = std::move(title);
    t.artist = std::move(artist);
    t.album = std::move(album);
    t.albumArtist = std::move(albumArtist);
    t.genre = std::move(genre);
    t.year = year;
    return t;
}

// Exactly the capacity of the name and artist fields, so one character more is the shortest value
// that gets cut. The cases use it both to build the input and as the expected result.
const std::string fifty(50, 'x');

// One row of the table below, filled by position. The seven expected strings share one type, so
// two of them swapped still compile and show up only as a failed comparison.
struct Stored {
    const char* what;
    AudioTags tags;
    // Song name, artist, album; album name, artist, release date, category.
    std::string name, artist, album, albumName, albumArtist, date, category;
    // The cuts expected, in field order. The whole list is compared, so an empty one asserts that
    // nothing was cut, and a cut reported twice fails the case.
    std::vector<std::string> cut;
};

// Each row goes through ScanRecordsMake once and yields both a song and an album. The two artists
// stand in for each other: an empty album artist takes the artist, an empty or blank artist takes
// the album artist. For the cut article title, "The " and 50 letters make 54 characters, cut to
// "The " and 46 letters; moving the article would replace four characters by the five of ", The"
// and give 51, one too many.
TEST(ScanRecords, StoredAsTheEntryWindowsStoreThem) {
    const Stored cases[] = {
        {"the article rule on every field with it",
         Tags("The End", "The Doors", "The Best", "", "Rock", 1967),
         "End, The",
         "Doors, The",
         "Best, The",
         "Best, The",
         "Doors, The",
         "1967",
         "Rock",
         {}},
        {"the article as typed, and only at the start",
         Tags("the end", "Theatre", "  The Who"),
         "end, the",
         "Theatre",
         "  The Who",
         "  The Who",
         "Theatre",
         "",
         "",
         {}},
        {"the album artist names the album, the artist the song",
         Tags("Song", "Freddie", "Album", "The Band"),
         "Song",
         "Freddie",
         "Album",
         "Album",
         "Band, The",
         "",
         "",
         {}},
        {"an artist of spaces alone is no artist: the album artist stands in",
         Tags("Song", "  ", "Album", "The Band"),
         "Song",
         "Band, The",
         "Album",
         "Album",
         "Band, The",
         "",
         "",
         {}},
        {"without an artist the album artist is the song's too",
         Tags("Song", "", "Album", "The Band"),
         "Song",
         "Band, The",
         "Album",
         "Album",
         "Band, The",
         "",
         "",
         {}},
        {"letters of code page 437 are kept",
         Tags("Caf\xC3\xA9", "Mot\xC3\xB6rhead", "\xC3\x84rger", "", "Ol\xC3\xA9"),
         "Caf\x82",
         "Mot\x94rhead",
         "\x8Erger",
         "\x8Erger",
         "Mot\x94rhead",
         "",
         "Ol\x82",
         {}},
        {"decomposed accents (a letter and a combining accent) are the letters they show",
         Tags("Cafe\xCC\x81", "Mo\xCC\x88tley", "A\xCC\x88rger", "", "Ole\xCC\x81"),
         "Caf\x82",
         "M\x94tley",
         "\x8Erger",
         "\x8Erger",
         "M\x94tley",
         "",
         "Ol\x82",
         {}},
        {"a title too long is cut to 50",
         Tags(fifty + "0123456789", "A", "B"),
         fifty,
         "A",
         "B",
         "B",
         "A",
         "",
         "",
         {"title to 50 characters"}},
        {"a cut article title has no room for the article and stays as it is",
         Tags("The " + fifty, "A", "B"),
         "The " + fifty.substr(0, 46),
         "A",
         "B",
         "B",
         "A",
         "",
         "",
         {"title to 50 characters"}},
        {"a cut artist is named once though it is the album's too",
         Tags("T", fifty + "!", "B", "", "Progressive Rock Music"),
         "T",
         fifty,
         "B",
         "B",
         fifty,
         "",
         "Progressive Roc",
         {"artist to 50 characters", "genre to 15 characters"}},
        {"an album artist too long is named as such",
         Tags("T", "A", "B", fifty + "!"),
         "T",
         "A",
         "B",
         "B",
         fifty,
         "",
         "",
         {"album artist to 50 characters"}},
        {"the year's digits, cut to 8",
         Tags("T", "A", "B", "", "", 123456789),
         "T",
         "A",
         "B",
         "B",
         "A",
         "12345678",
         "",
         {"year to 8 characters"}},
    };
    for (const Stored& c : cases) {
        // Names the row in each failure message, as the checks below are the same lines for every
        // row.
        SCOPED_TRACE(c.what);
        ScanRecords r = ScanRecordsMake(c.tags);
        // A skipped row ends the test here, so the fields below are compared only for records that
        // were really made.
        ASSERT_FALSE(r.skipped) << r.reason;
        EXPECT_EQ(r.song.status, 0);
        // Text() is compared as code page 437 bytes: the two UTF-8 bytes of an accented e in the
        // tags must have become the single byte 0x82.
        EXPECT_EQ(r.song.name.Text(), c.name);
        EXPECT_EQ(r.song.artist.Text(), c.artist);
        EXPECT_EQ(r.song.album.Text(), c.album);
        EXPECT_EQ(r.album.status, 0);
        EXPECT_EQ(r.album.albumName.Text(), c.albumName);
        EXPECT_EQ(r.album.artist.Text(), c.albumArtist);
        EXPECT_EQ(r.album.releaseDate.Text(), c.date);
        EXPECT_EQ(r.album.category.Text(), c.category);
        // No tag supplies the media, the label or the comments, so they must come out zero or
        // empty whatever the tags hold.
        EXPECT_EQ(r.album.media, 0);
        EXPECT_TRUE(r.album.label.Empty());
        EXPECT_TRUE(r.album.comment1.Empty() && r.album.comment2.Empty() &&
                    r.album.comment3.Empty());
        EXPECT_EQ(r.cut, c.cut);
    }
}

// The opposite outcome: a value that is missing or cannot be represented skips the file as a
// whole, unlike one that is too long, which is only cut. The reason names the field whose tag is
// at fault, so with an empty artist and a bad album artist it is the album artist that is named.
TEST(ScanRecords, SkippedWithTheReason) {
    // Well-formed UTF-8, so it is refused for the character itself. The lone byte 0xFF in one of
    // the albums below is no UTF-8 at all and has to give the same reason.
    const std::string note = "\xF0\x9F\x8E\xB5";  // a musical note, not in code page 437
    // A single note and a heart are, but only as symbols for control bytes.
    const std::string symbols = "\xE2\x99\xAA \xE2\x99\xA5";
    const struct {
        AudioTags tags;
        const char* reason;
    } cases[] = {
        {Tags("", "A", "B"), "no title in its tags"},
        {Tags("T", "", "B"), "no artist in its tags"},
        {Tags("T", "A", ""), "no album in its tags"},
        // Spaces alone are no value.
        {Tags("  ", "A", "B"), "no title in its tags"},
        {Tags("T", " ", "B", " "), "no artist in its tags"},
        {Tags("T", "A", "   "), "no album in its tags"},
        {Tags(note, "A", "B"), "title has characters outside the catalogue's character set"},
        {Tags("T", "A " + note, "B"),
         "artist has characters outside the catalogue's character set"},
        {Tags("T", "", "B", note),
         "album artist has characters outside the catalogue's "
         "character set"},
        {Tags("T", "A", "B", note),
         "album artist has characters outside the catalogue's "
         "character set"},
        {Tags("T", "A", "B\xFF"), "album has characters outside the catalogue's character set"},
        {Tags("T", "A", "B", "", "Pop" + note),
         "genre has characters outside the catalogue's character set"},
        {Tags(symbols, "A", "B"), "title has characters outside the catalogue's character set"},
        {Tags("T\tU", "A", "B"), "title has a control character (a tab or a line break)"},
        {Tags("T", "A", "B\nC"), "album has a control character (a tab or a line break)"},
        // The first value in field order names the reason.
        {Tags(note, note, note), "title has characters outside the catalogue's character set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        ScanRecords r = ScanRecordsMake(c.tags);
        // These checks do not end the loop, so one wrong row leaves the others still tested.
        EXPECT_TRUE(r.skipped);
        EXPECT_EQ(r.reason, c.reason);
    }
}

}  // namespace
