// Storing, changing and removing songs with their index entries.
#include "catalog/records/catalog_changes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/table_definitions.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/catalog/support/catalog_tables_fixture.h"

namespace {

using SongChangesTest = CatalogTablesTest;

// Takes all three texts although an index uses only some of them, so one call serves every key
// number; callers may leave the others empty.
std::string Key(const std::string& name, const std::string& artist, const std::string& album,
                int k) {
    return SongKey(MakeSong(name, artist, album), uint16_t(k));
}

TEST_F(SongChangesTest, StoreWritesRecordBytesAndOneEntryPerIndex) {
    RecordNumber first = SongAdd("Yesterday", "Beatles, The", "Help!");
    RecordNumber second = SongAdd("Angie", "Rolling Stones", "Goats Head Soup");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(RecordCount(songs), 2);

    for (int k = 1; k <= 3; ++k) {
        std::vector<KeyEntry> expected = {
            {first, Key("Yesterday", "Beatles, The", "Help!", k)},
            {second, Key("Angie", "Rolling Stones", "Goats Head Soup", k)}};
        // The expected entries are listed in order of storing, but the index returns them in key
        // order. For keys 1 and 3 the second song comes first (ANGIE before YESTERDAY, GOATS HEAD
        // SOUP before HELP!), for key 2 it does not.
        if (expected[1].key < expected[0].key) std::swap(expected[0], expected[1]);
        EXPECT_EQ(Entries(songs, k), expected) << "index " << k;
    }
    EXPECT_EQ(Entries(songs, 2)[0].key, "BEATLES, THE" + std::string(38, ' '));

    // The record on disk: status 0, then three counted strings of 50.
    std::ifstream in(dir / "SONG.DAT", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Record n starts at n * 157: one record length comes before record 1, so two songs make three
    // lengths.
    ASSERT_EQ(bytes.size(), 3u * 157u);
    const char* rec = bytes.data() + 157;
    EXPECT_EQ(std::string(rec, 4), std::string(4, '\0'));
    EXPECT_EQ(rec[4], 9);
    EXPECT_EQ(std::string(rec + 5, 9), "Yesterday");
    EXPECT_EQ(rec[55], 12);
    EXPECT_EQ(std::string(rec + 56, 12), "Beatles, The");
    EXPECT_EQ(rec[106], 5);
    EXPECT_EQ(std::string(rec + 107, 5), "Help!");
}

TEST_F(SongChangesTest, DuplicateNameOnSameAlbumIsRefusedAndUndone) {
    SongAdd("Help", "Beatles", "Help");
    struct Case {
        const char* name;
        const char* artist;
        const char* album;
        ChangeOutcome outcome;
    };
    // The second song has another artist and other letter case, yet it collides: key 1 holds only
    // name and album, in upper case and filled with blanks. The third differs in the album by one
    // sign and is accepted.
    const Case cases[] = {
        {"Help", "Beatles", "Help", ChangeOutcome::duplicate},
        {"HELP ", "Someone Else", "help", ChangeOutcome::duplicate},
        {"Help", "Beatles", "Help!", ChangeOutcome::done},
    };
    for (const Case& c : cases) {
        RecordNumber number = 0;
        EXPECT_EQ(SongStore(songs, MakeSong(c.name, c.artist, c.album), number).outcome, c.outcome)
            << c.name << "/" << c.album;
    }
    EXPECT_EQ(RecordCount(songs), 2);
    // Two entries per index, one for each stored song, also show that the refused songs left none
    // behind in the indexes that would have accepted them.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(songs, k).size(), 2u) << "index " << k;
    // The refused songs' slot went back to the free chain: nothing leaked.
    EXPECT_EQ(SongAdd("Another", "X", "Y"), 3);
}

TEST_F(SongChangesTest, ReplaceOfArtistTouchesOnlyTheArtistIndex) {
    RecordNumber a = SongAdd("Angie", "Stones", "Soup");
    SongAdd("Brown Sugar", "Stones", "Sticky Fingers");
    SongRecord kept = SongAt(a);
    SongRecord updated = MakeSong("Angie", "Rolling Stones", "Soup");

    // Put the engine's positions of indexes 1 and 3 somewhere: a key change
    // on an index makes its position invalid, so they show what was touched.
    RecordNumber number = 0;
    KeyString key;
    KeySearch(songs, 1, number, key);
    KeySearch(songs, 3, number, key);
    const auto before1 = Entries(songs, 1);
    const auto before3 = Entries(songs, 3);
    // The searches are made again because Entries has read the same indexes in between; the
    // positions checked below must be the last ones set before the replace.
    KeySearch(songs, 1, number, key);
    KeySearch(songs, 3, number, key);

    SongRecord stored;
    ASSERT_EQ(SongReplace(songs, a, kept, updated, stored).outcome, ChangeOutcome::done);
    // These two checks come before the calls of Entries below, which use the indexes again.
    // Descriptor k belongs to index k, and descriptor 0 to the records.
    EXPECT_TRUE(songs->descriptors[1].searchPath.valid);
    EXPECT_TRUE(songs->descriptors[3].searchPath.valid);
    EXPECT_EQ(SongAt(a), updated);
    EXPECT_EQ(Entries(songs, 1), before1);
    EXPECT_EQ(Entries(songs, 3), before3);
    auto artists = Entries(songs, 2);
    ASSERT_EQ(artists.size(), 2u);
    // ROLLING STONES sorts before STONES, so the changed song has moved to the front of the artist
    // index.
    EXPECT_EQ(artists[0], (KeyEntry{a, Key("", "Rolling Stones", "", 2)}));
}

TEST_F(SongChangesTest, ReplaceCollidingWithAnotherSongRestoresEveryEntry) {
    RecordNumber a = SongAdd("Angie", "Stones", "Soup");
    RecordNumber b = SongAdd("Winter", "Stones", "Soup");
    SongRecord kept = SongAt(b);
    const auto before1 = Entries(songs, 1);
    const auto before2 = Entries(songs, 2);
    const auto before3 = Entries(songs, 3);

    SongRecord stored;
    // The new key 1, ANGIE on SOUP, belongs to the other song. The artist changes as well, so an
    // entry of key 2 moved too early would show in the comparison below.
    EXPECT_EQ(SongReplace(songs, b, kept, MakeSong("ANGIE", "Other", "Soup"), stored).outcome,
              ChangeOutcome::duplicate);
    EXPECT_EQ(SongAt(b), kept);
    EXPECT_EQ(SongAt(a).name.Text(), "Angie");
    EXPECT_EQ(Entries(songs, 1), before1);
    EXPECT_EQ(Entries(songs, 2), before2);
    EXPECT_EQ(Entries(songs, 3), before3);
}

TEST_F(SongChangesTest, ChangesRefuseARecordThatIsNoLongerTheKeptOne) {
    RecordNumber a = SongAdd("Angie", "Stones", "Soup");
    SongRecord kept = SongAt(a);
    SongRecord elsewhere = MakeSong("Angie", "Stones (changed)", "Soup");
    SongRecord stored;
    ASSERT_EQ(SongReplace(songs, a, kept, elsewhere, stored).outcome, ChangeOutcome::done);

    // A second window still holding the old copy can neither change nor remove it.
    SongRecord seen;
    EXPECT_EQ(SongReplace(songs, a, kept, MakeSong("Other", "X", "Y"), seen).outcome,
              ChangeOutcome::stale);
    // With a stale outcome the last argument receives the record as it now stands, so the caller
    // can show or adopt it.
    EXPECT_EQ(seen, elsewhere);
    // Cleared so that the next comparison cannot pass on what the replace left there.
    seen = SongRecord();
    EXPECT_EQ(SongRemove(songs, a, kept, seen).outcome, ChangeOutcome::stale);
    EXPECT_EQ(seen, elsewhere);
    EXPECT_EQ(RecordCount(songs), 1);
    EXPECT_EQ(SongAt(a), elsewhere);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(songs, k).size(), 1u);
}

TEST_F(SongChangesTest, RemoveTakesEveryEntryAndTheRecordThenIgnoresTheFreeSlot) {
    // Both songs share artist and album, so keys 2 and 3 hold two entries with the same text. The
    // removal has to pick the one with its own record number, which the loop below checks by the
    // number that is left.
    RecordNumber a = SongAdd("Angie", "Stones", "Soup");
    RecordNumber b = SongAdd("Winter", "Stones", "Soup");
    SongRecord kept = SongAt(a);
    SongRecord stored;
    ASSERT_EQ(SongRemove(songs, a, kept, stored).outcome, ChangeOutcome::done);
    EXPECT_EQ(RecordCount(songs), 1);
    for (int k = 1; k <= 3; ++k) {
        auto entries = Entries(songs, k);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].recordNumber, b);
    }
    // The free slot keeps the song's texts behind its chain link.
    SongRecord freed = SongAt(a);
    // A status other than 0 marks the slot as free, and the texts alone would not tell.
    EXPECT_NE(freed.status, 0);
    EXPECT_EQ(freed.name.Text(), "Angie");
    // The copy passed in is exactly what the slot holds, so comparing contents finds no
    // difference; only the status can lead to the refusal, and the outcome is notInUse and not
    // stale.
    EXPECT_EQ(SongRemove(songs, a, freed, stored).outcome, ChangeOutcome::notInUse);
    EXPECT_EQ(SongReplace(songs, a, freed, MakeSong("X", "Y", "Z"), stored).outcome,
              ChangeOutcome::notInUse);
    EXPECT_EQ(RecordCount(songs), 1);
}

TEST_F(SongChangesTest, RemoveOfASongThatLostAnEntryStillRemovesIt) {
    RecordNumber a = SongAdd("Angie", "Stones", "Soup");
    SongRecord kept = SongAt(a);
    // The entry is deleted behind the back of the song functions, which leaves a record with two
    // of its three entries.
    KeyDelete(songs, 3, a, KeyString(SongKey(kept, 3)));
    ASSERT_TRUE(DbStatus.ok);
    SongRecord stored;
    // An entry that is already missing counts as removed. If it were an error, such a song could
    // never be deleted.
    EXPECT_EQ(SongRemove(songs, a, kept, stored).outcome, ChangeOutcome::done);
    EXPECT_EQ(RecordCount(songs), 0);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(Entries(songs, k).empty());
}

TEST_F(SongChangesTest, AKeyTakenAtAnyIndexIsRefusedBeforeAnythingChanges) {
    // A song table whose key 2 (artist) refuses duplicates too, so that the
    // refusal comes from a key after one that would take its entry.
    CatalogTableDefinition def = songTableDefinition;
    // The array starts at 0, so keys[1] is key 2.
    def.keys[1].duplicatesAllowed = 0;
    TableCreate(dir / "Unique", int32_t(def.recordLength), def.keyCount, def.keys);
    ASSERT_TRUE(DbStatus.ok);
    DbTable* table = nullptr;
    TableOpen(table, dir / "Unique", true);
    ASSERT_TRUE(DbStatus.ok);

    SongRecord first = MakeSong("Help", "A", "X");
    first.status = 77;  // the store writes 0 itself
    RecordNumber n = 0;
    ASSERT_TRUE(SongStore(table, first, n).Done());
    SongRecord stored;
    ASSERT_TRUE(SongRead(table, n, stored));
    EXPECT_EQ(stored.status, 0);

    RecordNumber refused = 5;
    // Key 1 of this song is free and only the artist "A" is taken, so a store that added entries
    // one by one would already have written one when the refusal came.
    const CatalogChange change = SongStore(table, MakeSong("Other", "A", "Y"), refused);
    EXPECT_EQ(change.outcome, ChangeOutcome::duplicate);
    EXPECT_EQ(change.code, DbCode::duplicateKey);
    // The refusal is left in DbStatus as well as in the returned change, so callers can read
    // either.
    EXPECT_EQ(DbStatus.code, DbCode::duplicateKey);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(RecordCount(table), 1);
    // The record count alone would also be 1 if a slot had been taken and freed again. The highest
    // slot shows that all keys are tested before the record is added.
    EXPECT_EQ(table->descriptors[0].highestSlot, 1) << "no slot was taken";
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(table, k).size(), 1u) << "key " << k;
    RecordNumber found = 0;
    KeyFind(table, 1, found, KeyString(Key("Other", "A", "Y", 1)));
    EXPECT_EQ(DbStatus.code, DbCode::keyNotFound);
    // The table is local to this test and is closed here, apart from those of the fixture.
    TableClose(table);
}

}  // namespace
