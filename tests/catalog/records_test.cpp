/*
 * Pins down the bytes of stored songs and albums, the text helpers and the index keys, without
 * opening a table. The parts build on one another: counted strings form the records, and keys are
 * made from their fields in upper case at a fixed width. A change in any of them would therefore
 * no longer fit tables already written or the order of their indexes. The table definitions are
 * checked last against the key builders, because the key length is declared in one place and
 * produced in another.
 */
#include <gtest/gtest.h>

#include <string>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/catalog_records.h"
#include "catalog/records/string_helpers.h"
#include "catalog/records/table_definitions.h"

namespace {

// The length is given explicitly so that zero bytes are compared too and do not end the text.
std::string Bytes(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), n);
}

SongRecord Song(std::string_view name, std::string_view artist, std::string_view album) {
    SongRecord r;
    r.name.Assign(name);
    r.artist.Assign(artist);
    r.album.Assign(album);
    return r;
}

TEST(CountedString, StoredFormAndClampedRead) {
    CountedString<8> s("12/25/93");
    uint8_t buf[9];
    s.Encode(buf);
    // The literal is in two pieces because a hex escape takes in every hex digit that follows;
    // joined, the 12 of the date would become part of the count byte.
    EXPECT_EQ(Bytes(buf, 9), std::string("\x08"
                                         "12/25/93",
                                         9));

    CountedString<8> cut("0123456789");
    EXPECT_EQ(cut.Text(), "01234567");

    // Bytes behind the count do not matter; a count above the capacity is clamped.
    const uint8_t stale[9] = {2, 'a', 'b', 'x', 'y', 'z', 0, 0, 0};
    EXPECT_EQ(CountedString<8>::Decode(stale).Text(), "ab");
    // Taken at its word, a count of 200 would read far past the nine bytes of the field.
    const uint8_t tooLong[9] = {200, '1', '2', '3', '4', '5', '6', '7', '8'};
    EXPECT_EQ(CountedString<8>::Decode(tooLong).Text(), "12345678");
}

// The length is 4 bytes of status and three fields of 1 + 50 bytes, 157 in all, which puts the
// count bytes at 4, 55 and 106.
TEST(SongRecordLayout, BytesAtTheirOffsets) {
    SongRecord r = Song("Help", "The Beatles", "Help!");
    r.status = -2;
    auto b = r.Encode();
    ASSERT_EQ(b.size(), 157u);
    EXPECT_EQ(Bytes(b.data(), 4), std::string("\xFE\xFF\xFF\xFF", 4));
    EXPECT_EQ(b[4], 4);
    EXPECT_EQ(Bytes(b.data() + 5, 4), "Help");
    // The first byte behind the text is 0, as is the last byte of the record below: unused room is
    // written as zeros.
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(b[55], 11);
    EXPECT_EQ(Bytes(b.data() + 56, 11), "The Beatles");
    EXPECT_EQ(b[106], 5);
    EXPECT_EQ(Bytes(b.data() + 107, 5), "Help!");
    EXPECT_EQ(b[156], 0);
    EXPECT_EQ(SongRecord::Decode(b.data()), r);
}

TEST(AlbumRecordLayout, BytesAtTheirOffsets) {
    AlbumRecord r;
    // Four different bytes make the order visible: the lowest one is stored first.
    r.status = 0x01020304;
    r.albumName.Assign("Abbey Road");
    r.artist.Assign("Beatles, The");
    r.label.Assign("Apple");
    r.releaseDate.Assign("09/26/69");
    r.category.Assign("Rock");
    r.media = mediaCd | mediaLp | mediaDat;
    r.comment1.Assign("one");
    r.comment2.Assign("two");
    // A full field of 40 characters ends exactly at the end of the record: 241 + 1 + 40 = 282.
    r.comment3.Assign(std::string(40, 'z'));
    auto b = r.Encode();
    ASSERT_EQ(b.size(), 282u);
    EXPECT_EQ(Bytes(b.data(), 4), std::string("\x04\x03\x02\x01", 4));
    struct Field {
        size_t offset;
        std::string text;
    } fields[] = {
        {4, "Abbey Road"}, {55, "Beatles, The"}, {106, "Apple"}, {132, "09/26/69"},
        {141, "Rock"},     {159, "one"},         {200, "two"},   {241, std::string(40, 'z')}};
    for (const auto& f : fields) {
        EXPECT_EQ(b[f.offset], f.text.size()) << f.offset;
        EXPECT_EQ(Bytes(b.data() + f.offset + 1, f.text.size()), f.text) << f.offset;
    }
    // The media flags take two bytes, the low one first; the three set above add up to 35.
    EXPECT_EQ(b[157], 35);
    EXPECT_EQ(b[158], 0);
    EXPECT_EQ(AlbumRecord::Decode(b.data()), r);
}

TEST(StringHelpers, UpperCaseCopyTouchesOnlyAsciiLetters) {
    // The signs at the end are the direct neighbours of a to z and A to Z in ASCII, where a range
    // that is one too wide would show.
    EXPECT_EQ(UpperCaseCopy("abc xyz AZ 09 {`@["), "ABC XYZ AZ 09 {`@[");
    EXPECT_EQ(UpperCaseCopy("\x84\x81\xA4z"), "\x84\x81\xA4Z");  // code page letters unchanged
}

TEST(StringHelpers, FixWidthCutsOrFills) {
    EXPECT_EQ(FixWidth(std::string(60, 'q') + "", 50), std::string(50, 'q'));
    EXPECT_EQ(FixWidth("ab", 5), "ab   ");
    EXPECT_EQ(FixWidth("", 3), "   ");
    EXPECT_EQ(FixWidth("abc", 3), "abc");
}

// Moving the article drops "The " and appends ", The", so the text grows by one character: 4 + 45
// = 49 becomes 50 and fits, 4 + 46 = 50 would become 51. The article keeps its case and counts
// only at the very start and with a blank behind it.
TEST(StringHelpers, MoveLeadingArticle) {
    struct Case {
        std::string in;
        size_t capacity;
        std::string out;
    } cases[] = {
        {"The Beatles", 50, "Beatles, The"},
        {"the end", 50, "end, the"},
        {"THE WHO", 50, "WHO, THE"},
        {"Theatre", 50, "Theatre"},
        {"  The Who", 50, "  The Who"},
        {"The ", 50, ", The"},
        {"The", 50, "The"},
        {"", 50, ""},
        {"Beatles, The", 50, "Beatles, The"},
        // The moved text must fit: 50 characters with the article stay as typed.
        {"The " + std::string(46, 'x'), 50, "The " + std::string(46, 'x')},
        {"The " + std::string(45, 'x'), 50, std::string(45, 'x') + ", The"},
    };
    for (const auto& c : cases) EXPECT_EQ(MoveLeadingArticle(c.in, c.capacity), c.out) << c.in;
}

TEST(StringHelpers, MoveLeadingArticleAgainMovesASecondArticle) {
    // A text that begins with the article twice changes on every pass.
    std::string once = MoveLeadingArticle("The The Band", 50);
    // The function is therefore not safe to repeat on its own result; a caller that runs it twice
    // can alter such a text again.
    EXPECT_EQ(once, "The Band, The");
    EXPECT_EQ(MoveLeadingArticle(once, 50), "Band, The, The");
}

TEST(CatalogKeys, SongKeys) {
    SongRecord abc = Song("abc", "", "x");
    // Key 1 is name and album at 50 characters each, so it has 100 characters whatever the texts
    // are.
    EXPECT_EQ(SongKey(abc, 1), "ABC" + std::string(47, ' ') + "X" + std::string(49, ' '));
    // An empty field gives a key of blanks, while a key number out of range gives an empty string.
    EXPECT_EQ(SongKey(abc, 2), std::string(50, ' '));
    EXPECT_EQ(SongKey(abc, 3), "X" + std::string(49, ' '));
    EXPECT_EQ(SongKey(abc, 0), "");
    EXPECT_EQ(SongKey(abc, 4), "");

    // Case and trailing blanks vanish in the key and the artist is not part of key 1, so these two
    // songs collide; a leading blank, as below, does make a difference.
    EXPECT_EQ(SongKey(Song("Help", "a", "Help"), 1), SongKey(Song("HELP ", "b", "Help"), 1));
    EXPECT_NE(SongKey(Song("Help", "a", "Help"), 1), SongKey(Song("Help", "a", "Help!"), 1));
    EXPECT_NE(SongKey(Song(" Help", "a", "x"), 1), SongKey(Song("Help", "a", "x"), 1));
}

TEST(CatalogKeys, AlbumKeysAndByteForm) {
    AlbumRecord a;
    a.albumName.Assign("Abbey Road");
    a.artist.Assign("Beatles, The");
    EXPECT_EQ(AlbumKey(a, 1), FixWidth("ABBEY ROAD", 50) + FixWidth("BEATLES, THE", 50));
    EXPECT_EQ(AlbumKey(a, 2), FixWidth("BEATLES, THE", 50));
    EXPECT_EQ(AlbumKey(a, 3), "");
    auto bytes = a.Encode();
    // The range goes beyond the valid key numbers on both sides, so both forms must also agree on
    // the empty key.
    for (uint16_t k = 0; k <= 3; ++k) EXPECT_EQ(AlbumKeyFromBytes(bytes.data(), k), AlbumKey(a, k));
    SongRecord s = Song("n", "a", "b");
    auto sb = s.Encode();
    for (uint16_t k = 0; k <= 4; ++k) EXPECT_EQ(SongKeyFromBytes(sb.data(), k), SongKey(s, k));
}

TEST(TableDefinitions, KeysMatchTheBuilders) {
    for (const auto* def : {&songTableDefinition, &albumTableDefinition}) {
        // Zero bytes decode to empty fields, which is enough here because the key length does not
        // depend on the contents.
        std::string record(def->recordLength, '\0');
        for (uint16_t k = 1; k <= def->keyCount; ++k) {
            auto key = def->keyBuilder(reinterpret_cast<const uint8_t*>(record.data()), k);
            EXPECT_EQ(key.size(), def->keys[k - 1].keyLength) << def->openName << k;
            EXPECT_EQ(def->keys[k - 1].duplicatesAllowed, k == 1 ? 0 : 1);
        }
    }
    EXPECT_EQ(songTableDefinition.recordLength, 157u);
    EXPECT_EQ(albumTableDefinition.recordLength, 282u);
}

}  // namespace
