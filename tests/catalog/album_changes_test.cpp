// Storing, editing and deleting albums, Fast Add, and the carry-over of an
// album's new name and artist to its songs.
#include <gtest/gtest.h>

#include <string>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "tests/catalog/support/catalog_tables_fixture.h"

namespace {

using AlbumChangesTest = CatalogTablesTest;

// Pads text with blanks on the right to the fixed width of a key field: "PINK FLOYD" with width 50
// gets 40 blanks. The text must not be longer than width, because the unsigned subtraction would
// wrap and the string constructor would throw.
std::string Filled(const std::string& text, size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// Checks one stored album from both sides: the index entries through Entries, then the raw bytes
// of the data file, so a change in the record layout or the key format fails here.
TEST_F(AlbumChangesTest, SaveStoresTheRecordBytesAndBothKeys) {
    AlbumRecord wall = MakeAlbum("Wall, The", "Pink Floyd", "Harvest");
    wall.releaseDate.Assign("11/30/79");
    wall.media = mediaCd | mediaLp;
    wall.comment3.Assign("double");
    RecordNumber number = 0;
    ASSERT_TRUE(AlbumStore(albums, wall, number).Done());
    EXPECT_EQ(number, 1);

    // Index 1 joins name and artist, each in upper case and padded to 50, into a key of 100
    // characters. Index 2 holds the 50 characters of the artist alone.
    EXPECT_EQ(Entries(albums, 1),
              (std::vector<KeyEntry>{{1, Filled("WALL, THE", 50) + Filled("PINK FLOYD", 50)}}));
    EXPECT_EQ(Entries(albums, 2), (std::vector<KeyEntry>{{1, Filled("PINK FLOYD", 50)}}));

    // The record on disk: status 0, the texts at their offsets, media bits LE.
    const auto bytes = FileBytes(dir / "ALBUM.DAT");
    // Slots are 282 bytes and record n starts at n * 282, so the first album follows slot 0 and
    // the file ends at 564.
    ASSERT_EQ(bytes.size(), 2u * 282u);
    const uint8_t* rec = bytes.data() + 282;
    EXPECT_EQ(LeI32(bytes, 282), 0);
    // Each text starts with a length byte, here 9 for "Wall, The". The name field takes 51 bytes,
    // the length and 50 characters, which puts the artist at 4 + 51 = 55 and the label at 55 + 51
    // = 106.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 4), 10), "\x09Wall, The");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 55), 11), "\x0aPink Floyd");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 106), 8), "\x07Harvest");
    // The literal is split because a hex escape takes in all hex digits that follow: written as
    // one piece, "\x08" would swallow the 11 of the date. The "d" of "double" below would be
    // swallowed the same way.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 132), 9),
              "\x08"
              "11/30/79");
    // The CD and LP bits together give 3, stored low byte first at offset 157 of the record.
    EXPECT_EQ(LeU16(bytes, 282 + 157), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + 241), 7),
              "\x06"
              "double");
    ExpectSound("after the save");
}

// Duplicates are judged by the key, not by the text as typed: upper case and blank padding make
// "WALL, THE " equal to "Wall, The". The same name by another artist gives a different key and is
// stored.
TEST_F(AlbumChangesTest, AnAlbumOfThatNameByThatArtistIsADuplicate) {
    AlbumAdd("Wall, The", "Pink Floyd");
    struct Case {
        const char* name;
        const char* artist;
        ChangeOutcome outcome;
    } cases[] = {
        {"Wall, The", "Pink Floyd", ChangeOutcome::duplicate},
        {"WALL, THE ", "pink floyd", ChangeOutcome::duplicate},
        {"Wall, The", "Roger Waters", ChangeOutcome::done},
    };
    for (const Case& c : cases) {
        // Starts at 7 so that the 0 expected after a refusal must have been set by AlbumStore.
        RecordNumber number = 7;
        const CatalogChange change = AlbumStore(albums, MakeAlbum(c.name, c.artist), number);
        EXPECT_EQ(change.outcome, c.outcome) << c.name << " / " << c.artist;
        if (c.outcome == ChangeOutcome::duplicate) {
            EXPECT_EQ(change.code, DbCode::duplicateKey);
            EXPECT_EQ(number, 0);
        }
    }
    // The first album has record 1 and the one by Roger Waters record 2, so the next gets 3. A
    // slot lost on each of the two refusals would push that number up.
    EXPECT_EQ(RecordCount(albums), 2);
    // The refused albums' slot went back to the free chain.
    EXPECT_EQ(AlbumAdd("Animals", "Pink Floyd"), 3);
    ExpectSound("after the refusals");
}

TEST_F(AlbumChangesTest, FastAddStoresTheTitleWithTheArticleMovedOnTheAlbumShown) {
    // The album need not be stored for its songs to be.
    SongRecord preset = FastAddPreset(MakeAlbum("Wall, The", "Pink Floyd", "Harvest"));
    EXPECT_EQ(preset, MakeSong("", "Pink Floyd", "Wall, The"));

    RecordNumber number = 0;
    ASSERT_TRUE(SongFastAdd(songs, preset, "The Thin Ice", number).Done());
    EXPECT_EQ(SongAt(number), MakeSong("Thin Ice, The", "Pink Floyd", "Wall, The"));
    // SongFastAdd writes the rearranged title back into the preset. Artist and album stay in it,
    // so the loop below can go on with the same preset for further titles.
    EXPECT_EQ(preset.name.Text(), "Thin Ice, The");

    struct Case {
        const char* title;
        ChangeOutcome outcome;
    } cases[] = {
        {"the thin ice", ChangeOutcome::duplicate},  // same key once the article moved
        {"Thin Ice, The", ChangeOutcome::duplicate},
        {"", ChangeOutcome::failed},
        {"Mother", ChangeOutcome::done},
    };
    for (const Case& c : cases) {
        const CatalogChange change = SongFastAdd(songs, preset, c.title, number);
        EXPECT_EQ(change.outcome, c.outcome) << c.title;
        if (c.outcome == ChangeOutcome::failed) {
            EXPECT_EQ(change.code, 0) << "nothing was asked of the engine";
        }
    }
    EXPECT_EQ(RecordCount(songs), 2);
    EXPECT_EQ(RecordCount(albums), 0);
    ExpectSound("after Fast Add");
}

// AlbumRemove needs the record number and the copy the caller last read. It compares that copy
// with the slot before deleting, and hands back the slot's content in stored when the two differ.
TEST_F(AlbumChangesTest, DeleteRemovesTheAlbumAsStoredAndKeepsItsSongs) {
    const RecordNumber abbey = AlbumAdd("Abbey Road", "Beatles, The");
    AlbumAdd("Help!", "Beatles, The");
    SongAdd("Something", "Beatles, The", "Abbey Road");
    SongAdd("Because", "Beatles, The", "Abbey Road");
    const auto songsBefore = SongsInUse();
    const AlbumRecord kept = AlbumAt(abbey);
    EXPECT_TRUE(AlbumKeyStored(albums, kept));
    EXPECT_TRUE(AlbumKeyStored(albums, MakeAlbum("abbey road ", "BEATLES, THE")));

    // A copy that is no longer what the slot holds changes nothing.
    AlbumRecord elsewhere = kept;
    elsewhere.label.Assign("Apple");
    AlbumRecord stored;
    EXPECT_EQ(AlbumRemove(albums, abbey, elsewhere, stored).outcome, ChangeOutcome::stale);
    EXPECT_EQ(stored, kept);
    EXPECT_EQ(RecordCount(albums), 2);

    ASSERT_TRUE(AlbumRemove(albums, abbey, kept, stored).Done());
    EXPECT_EQ(RecordCount(albums), 1);
    EXPECT_FALSE(AlbumKeyStored(albums, kept));
    // Songs refer to their album by text, and deleting the album leaves those songs as they were.
    EXPECT_EQ(SongsInUse(), songsBefore);
    ExpectSound("after the delete");

    // The freed slot, and no record at all, are not in use.
    const AlbumRecord freed = AlbumAt(abbey);
    EXPECT_NE(freed.status, 0);
    // The copy passed here equals what the slot holds, so comparing contents would not stop the
    // call; the nonzero status of a freed slot does.
    EXPECT_EQ(AlbumRemove(albums, abbey, freed, stored).outcome, ChangeOutcome::notInUse);
    EXPECT_EQ(AlbumRemove(albums, 0, kept, stored).outcome, ChangeOutcome::notInUse);
    EXPECT_EQ(AlbumReplace(albums, 0, kept, kept, stored).outcome, ChangeOutcome::notInUse);
    EXPECT_EQ(RecordCount(albums), 1);
}

TEST_F(AlbumChangesTest, AnEditOfTheLabelOnlyTouchesNoIndexAndNoSong) {
    const RecordNumber abbey = AlbumAdd("Abbey Road", "Beatles, The", "Parlophone");
    AlbumAdd("Help!", "Beatles, The");
    SongAdd("Something", "Beatles, The", "Abbey Road");
    const auto songsBefore = SongsInUse();
    const auto before1 = Entries(albums, 1);
    const auto before2 = Entries(albums, 2);
    const auto songEntries3 = Entries(songs, 3);

    // The engine's positions stay valid on an index whose entries are left alone.
    RecordNumber n = 0;
    KeyString key;
    // Sets a current position in each of the three indexes, for the searchPath checks after the
    // edit to look at.
    KeySearch(albums, 1, n, key);
    KeySearch(albums, 2, n, key);
    KeySearch(songs, 3, n, key);

    const AlbumRecord kept = AlbumAt(abbey);
    AlbumRecord updated = kept;
    updated.label.Assign("Apple");
    AlbumRecord stored;
    ASSERT_TRUE(AlbumReplace(albums, abbey, kept, updated, stored).Done());
    EXPECT_EQ(stored, updated);
    // Name and artist are the same before and after, so there is nothing to carry: "Something"
    // belongs to this album, yet it is counted neither as changed nor as unchanged.
    const RenameCarryResult carry = AlbumRenameCarry(songs, kept, updated);
    EXPECT_EQ(carry.songsChanged, 0);
    EXPECT_EQ(carry.songsUnchanged, 0);

    // Equal entry lists would not reveal a key that was removed and put back. A position that is
    // still valid shows that the index was left alone.
    EXPECT_TRUE(albums->descriptors[1].searchPath.valid);
    EXPECT_TRUE(albums->descriptors[2].searchPath.valid);
    EXPECT_TRUE(songs->descriptors[3].searchPath.valid);
    EXPECT_EQ(AlbumAt(abbey), updated);
    EXPECT_EQ(Entries(albums, 1), before1);
    EXPECT_EQ(Entries(albums, 2), before2);
    EXPECT_EQ(Entries(songs, 3), songEntries3);
    EXPECT_EQ(SongsInUse(), songsBefore);
}

// "HELP!" folds to the key of record 2, so the edit is refused as a whole: the new label must not
// stay in the record either, and both indexes must read as before.
TEST_F(AlbumChangesTest, AnEditCollidingWithAnotherAlbumRestoresEverything) {
    const RecordNumber abbey = AlbumAdd("Abbey Road", "Beatles, The", "Apple");
    AlbumAdd("Help!", "Beatles, The");
    const auto before1 = Entries(albums, 1);
    const auto before2 = Entries(albums, 2);
    const AlbumRecord kept = AlbumAt(abbey);
    AlbumRecord updated = MakeAlbum("HELP!", "Beatles, The", "Parlophone");
    AlbumRecord stored;
    const CatalogChange change = AlbumReplace(albums, abbey, kept, updated, stored);
    EXPECT_EQ(change.outcome, ChangeOutcome::duplicate);
    EXPECT_EQ(change.code, DbCode::duplicateKey);
    EXPECT_EQ(AlbumAt(abbey), kept);
    EXPECT_EQ(Entries(albums, 1), before1);
    EXPECT_EQ(Entries(albums, 2), before2);

    // Another window's copy is stale once the album changed.
    updated = kept;
    updated.artist.Assign("Beatles");
    ASSERT_TRUE(AlbumReplace(albums, abbey, kept, updated, stored).Done());
    // The new name and artist collide with no album here, so the refusal comes from the outdated
    // copy alone. The caller gets the current record in stored.
    EXPECT_EQ(AlbumReplace(albums, abbey, kept, MakeAlbum("X", "Y"), stored).outcome,
              ChangeOutcome::stale);
    EXPECT_EQ(stored, updated);
    ExpectSound("after the edits");
}

// Changing a song's album moves its entry in index 3 while the carry-over is walking that index.
// The songs are laid out so that the walk must go on after a changed song, a song by another
// artist and a refused one.
TEST_F(AlbumChangesTest, ARenameIsCarriedOverToEverySongOfTheAlbumThatCanTakeIt) {
    const RecordNumber abbey = AlbumAdd("Abbey Road", "Beatles, The");
    // In index-3 order (duplicates by record number): a song of the album, one
    // by another artist in the middle, two more of the album, one whose album
    // differs in case only, and one whose new key is taken already.
    const RecordNumber come = SongAdd("Come Together", "Beatles, The", "Abbey Road");
    const RecordNumber cocker = SongAdd("Something", "Joe Cocker", "Abbey Road");
    const RecordNumber because = SongAdd("Because", "Beatles, The", "Abbey Road");
    const RecordNumber octopus = SongAdd("Octopus's Garden", "Beatles, The", "Abbey Road");
    // Folds to the same index key as "Abbey Road", so the walk meets it, but the exact text
    // differs and the song is left alone.
    const RecordNumber lower = SongAdd("Sun King", "Beatles, The", "ABBEY ROAD ");
    // Takes the key that record 4 would need. The artists differ and the two still collide, so a
    // song's unique key rests on title and album without the artist.
    const RecordNumber taken = SongAdd("Octopus's Garden", "Someone", "Abbey Road (Remastered)");
    const RecordNumber elsewhere = SongAdd("Help", "Beatles, The", "Help!");
    const auto untouched = [&](RecordNumber n) { return SongAt(n); };
    const SongRecord cockerOld = untouched(cocker), octopusOld = untouched(octopus),
                     lowerOld = untouched(lower), takenOld = untouched(taken),
                     elsewhereOld = untouched(elsewhere);

    const AlbumRecord before = AlbumAt(abbey);
    AlbumRecord after = before;
    after.albumName.Assign("Abbey Road (Remastered)");
    after.artist.Assign("Beatles");
    AlbumRecord stored;
    ASSERT_TRUE(AlbumReplace(albums, abbey, before, after, stored).Done());
    const RenameCarryResult carry = AlbumRenameCarry(songs, before, after);

    // A refused song does not stop the walk. The song by Joe Cocker and the one under "ABBEY ROAD
    // " are in neither count, since they are not songs of this album.
    EXPECT_TRUE(carry.walkComplete);
    EXPECT_EQ(carry.songsChanged, 2);
    EXPECT_EQ(carry.songsUnchanged, 1) << "the colliding song";
    EXPECT_EQ(SongAt(come), MakeSong("Come Together", "Beatles", "Abbey Road (Remastered)"));
    EXPECT_EQ(SongAt(because), MakeSong("Because", "Beatles", "Abbey Road (Remastered)"));
    EXPECT_EQ(SongAt(cocker), cockerOld);
    // The refused song keeps its old artist as well as its old album; it is not left half renamed.
    EXPECT_EQ(SongAt(octopus), octopusOld);
    EXPECT_EQ(SongAt(lower), lowerOld);
    EXPECT_EQ(SongAt(taken), takenOld);
    EXPECT_EQ(SongAt(elsewhere), elsewhereOld);
    ExpectSound("after the rename");

    // Carrying it over again finds no song of the old name and artist.
    const RenameCarryResult again = AlbumRenameCarry(songs, before, after);
    EXPECT_EQ(again.songsChanged, 0);
    EXPECT_EQ(again.songsUnchanged, 1) << "the colliding song still cannot take it";
}

}  // namespace
