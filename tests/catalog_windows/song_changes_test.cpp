// Storing, changing and removing songs with their index entries.
#include "catalog/windows/song_changes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "catalog/records/catalog_keys.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "tests/catalog_windows/support/song_table_fixture.h"

namespace {

using SongChangesTest = SongTableTest;

// Checks SongStore, SongReplace and SongRemove on a working disk, by comparing records and index
// entries before and after each call. The indexes are numbered 1 to 3, and Key builds the entry
// text a song should have in one of them. SongReplace and SongRemove take the caller's kept copy
// of the song and act only if the stored record still equals it. Otherwise they report stale or
// notInUse, and a stale call hands back what is stored. Refused changes must leave every index as
// it was, which is why many tests look at all three.
std::string Key(const std::string& name, const std::string& artist, const std::string& album,
                int k) {
    return SongKey(MakeSong(name, artist, album), uint16_t(k));
}

TEST_F(SongChangesTest, StoreWritesRecordBytesAndOneEntryPerIndex) {
    RecordNumber first = Add("Yesterday", "Beatles, The", "Help!");
    RecordNumber second = Add("Angie", "Rolling Stones", "Goats Head Soup");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(Count(), 2);

    // Entries come back in key order, so the expected pair is swapped where the second song sorts
    // first. Index 1 has ANGIE before YESTERDAY and swaps, index 2 has BEATLES before ROLLING and
    // does not, and index 3 has GOATS before HELP! and swaps.
    for (int k = 1; k <= 3; ++k) {
        std::vector<IndexEntry> expected = {
            {first, Key("Yesterday", "Beatles, The", "Help!", k)},
            {second, Key("Angie", "Rolling Stones", "Goats Head Soup", k)}};
        if (expected[1].key < expected[0].key) std::swap(expected[0], expected[1]);
        EXPECT_EQ(Entries(k), expected) << "index " << k;
    }
    // Keys are upper case and padded with blanks to the field's 50 characters: 12 letters and
    // signs plus 38 blanks.
    EXPECT_EQ(Entries(2)[0].key, "BEATLES, THE" + std::string(38, ' '));

    // The record on disk: status 0, then three counted strings of 50.
    std::ifstream in(dir / "SONG.DAT", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A record takes 4 bytes of status and three strings of 1 + 50 bytes, 157 in all. The file
    // holds slot 0, which is no song, and the two songs, so song 1 starts at byte 157.
    ASSERT_EQ(bytes.size(), 3u * 157u);
    const char* rec = bytes.data() + 157;
    EXPECT_EQ(std::string(rec, 4), std::string(4, '\0'));
    // Each string starts with its length byte: the name at 4, the artist at 4 + 51 = 55 and the
    // album at 55 + 51 = 106.
    EXPECT_EQ(rec[4], 9);
    EXPECT_EQ(std::string(rec + 5, 9), "Yesterday");
    EXPECT_EQ(rec[55], 12);
    EXPECT_EQ(std::string(rec + 56, 12), "Beatles, The");
    EXPECT_EQ(rec[106], 5);
    EXPECT_EQ(std::string(rec + 107, 5), "Help!");
}

TEST_F(SongChangesTest, DuplicateNameOnSameAlbumIsRefusedAndUndone) {
    Add("Help", "Beatles", "Help");
    struct Case {
        const char* name;
        const char* artist;
        const char* album;
        SongChange outcome;
    };
    // Case and trailing blanks do not tell songs apart, and neither does the artist: "HELP " on
    // "help" is the stored song again. "Help!" is a different album, so the third case goes in.
    const Case cases[] = {
        {"Help", "Beatles", "Help", SongChange::duplicate},
        {"HELP ", "Someone Else", "help", SongChange::duplicate},
        {"Help", "Beatles", "Help!", SongChange::done},
    };
    for (const Case& c : cases) {
        RecordNumber number = 0;
        EXPECT_EQ(SongStore(SongTable, MakeSong(c.name, c.artist, c.album), number), c.outcome)
            << c.name << "/" << c.album;
    }
    EXPECT_EQ(Count(), 2);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(k).size(), 2u) << "index " << k;
    // The refused songs' slot went back to the free chain: nothing leaked.
    EXPECT_EQ(Add("Another", "X", "Y"), 3);
}

TEST_F(SongChangesTest, ReplaceOfArtistTouchesOnlyTheArtistIndex) {
    RecordNumber a = Add("Angie", "Stones", "Soup");
    Add("Brown Sugar", "Stones", "Sticky Fingers");
    SongRecord kept = Stored(a);
    SongRecord updated = MakeSong("Angie", "Rolling Stones", "Soup");

    // Put the engine's positions of indexes 1 and 3 somewhere: a key change
    // on an index makes its position invalid, so they show what was touched.
    RecordNumber number = 0;
    KeyString key;
    KeySearch(SongTable, 1, number, key);
    KeySearch(SongTable, 3, number, key);
    const auto before1 = Entries(1);
    const auto before3 = Entries(3);
    // Searched again because the walks for the snapshots may have moved the positions; they have
    // to be set right before the replace.
    KeySearch(SongTable, 1, number, key);
    KeySearch(SongTable, 3, number, key);

    SongRecord stored;
    ASSERT_EQ(SongReplace(SongTable, a, kept, updated, stored), SongChange::done);
    // Looked at before Entries walks the indexes again below. Still valid means that no key was
    // added to or deleted from index 1 or 3.
    EXPECT_TRUE(SongTable->descriptors[1].searchPath.valid);
    EXPECT_TRUE(SongTable->descriptors[3].searchPath.valid);
    EXPECT_EQ(Stored(a), updated);
    EXPECT_EQ(Entries(1), before1);
    EXPECT_EQ(Entries(3), before3);
    auto artists = Entries(2);
    ASSERT_EQ(artists.size(), 2u);
    // The key of index 2 comes from the artist alone, so name and album can stay empty here.
    // ROLLING STONES now sorts before the STONES of the other song.
    EXPECT_EQ(artists[0], (IndexEntry{a, Key("", "Rolling Stones", "", 2)}));
}

TEST_F(SongChangesTest, ReplaceCollidingWithAnotherSongRestoresEveryEntry) {
    RecordNumber a = Add("Angie", "Stones", "Soup");
    RecordNumber b = Add("Winter", "Stones", "Soup");
    SongRecord kept = Stored(b);
    const auto before1 = Entries(1);
    const auto before2 = Entries(2);
    const auto before3 = Entries(3);

    SongRecord stored;
    // ANGIE on Soup is taken by the first song in index 1, while the new artist would move the
    // entry in index 2. Whatever had been changed before the refusal must be back in place.
    EXPECT_EQ(SongReplace(SongTable, b, kept, MakeSong("ANGIE", "Other", "Soup"), stored),
              SongChange::duplicate);
    EXPECT_EQ(Stored(b), kept);
    EXPECT_EQ(Stored(a).name.Text(), "Angie");
    EXPECT_EQ(Entries(1), before1);
    EXPECT_EQ(Entries(2), before2);
    EXPECT_EQ(Entries(3), before3);
}

TEST_F(SongChangesTest, ChangesRefuseARecordThatIsNoLongerTheKeptOne) {
    RecordNumber a = Add("Angie", "Stones", "Soup");
    SongRecord kept = Stored(a);
    SongRecord elsewhere = MakeSong("Angie", "Stones (changed)", "Soup");
    SongRecord stored;
    ASSERT_EQ(SongReplace(SongTable, a, kept, elsewhere, stored), SongChange::done);

    // A second window still holding the old copy can neither change nor remove it.
    SongRecord seen;
    EXPECT_EQ(SongReplace(SongTable, a, kept, MakeSong("Other", "X", "Y"), seen),
              SongChange::stale);
    EXPECT_EQ(seen, elsewhere);
    // Emptied so that the check below proves SongRemove filled it in, and not the SongReplace
    // before it.
    seen = SongRecord();
    EXPECT_EQ(SongRemove(SongTable, a, kept, seen), SongChange::stale);
    EXPECT_EQ(seen, elsewhere);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Stored(a), elsewhere);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(k).size(), 1u);
}

TEST_F(SongChangesTest, RemoveTakesEveryEntryAndTheRecordThenIgnoresTheFreeSlot) {
    RecordNumber a = Add("Angie", "Stones", "Soup");
    RecordNumber b = Add("Winter", "Stones", "Soup");
    SongRecord kept = Stored(a);
    SongRecord stored;
    ASSERT_EQ(SongRemove(SongTable, a, kept, stored), SongChange::done);
    EXPECT_EQ(Count(), 1);
    for (int k = 1; k <= 3; ++k) {
        auto entries = Entries(k);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].recordNumber, b);
    }
    // The free slot keeps the song's texts behind its chain link.
    SongRecord freed = Stored(a);
    EXPECT_NE(freed.status, 0);
    EXPECT_EQ(freed.name.Text(), "Angie");
    // `freed` equals the slot's present content, so a comparison with the kept copy alone would
    // let this pass. The nonzero status is what makes both calls refuse.
    EXPECT_EQ(SongRemove(SongTable, a, freed, stored), SongChange::notInUse);
    EXPECT_EQ(SongReplace(SongTable, a, freed, MakeSong("X", "Y", "Z"), stored),
              SongChange::notInUse);
    EXPECT_EQ(Count(), 1);
}

TEST_F(SongChangesTest, RemoveOfASongThatLostAnEntryStillRemovesIt) {
    RecordNumber a = Add("Angie", "Stones", "Soup");
    SongRecord kept = Stored(a);
    // Deletes the album entry behind the song's back, with the same number and key that SongRemove
    // will look for. The missing entry must not stop the removal of the others and the record.
    KeyDelete(SongTable, 3, a, KeyString(SongKey(kept, 3)));
    ASSERT_TRUE(DbStatus.ok);
    SongRecord stored;
    EXPECT_EQ(SongRemove(SongTable, a, kept, stored), SongChange::done);
    EXPECT_EQ(Count(), 0);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(Entries(k).empty());
}

}  // namespace
