// A single failing disk access anywhere in a change of a song or an album
// leaves every record either wholly as it was or wholly as it should be,
// with exactly one entry per index for every record in use, before and after
// the tables are opened again; only a refused key is ever reported as a
// duplicate, and what is reported matches what the tables hold.
#include <gtest/gtest.h>

#include "catalog/records/catalog_changes.h"
#include "engine/tables/record_ops.h"
#include "tests/catalog/support/catalog_tables_fixture.h"

namespace {

// Each test gives EveryCallFailing two callables: the first makes the change and puts its outcome
// in a captured local, the second judges the tables against that outcome. What a check expects
// follows from the outcome and not from whether the fault fired, because a change can still be
// done although an access failed.
class ChangeFaultsTest : public CatalogTablesTest {
  protected:
    // Searches by content because a failed store leaves no record number to look up. It goes
    // through the records in use, since the slot of a removed song still keeps its texts and would
    // look like a song that is held.
    bool SongHeld(const SongRecord& song) {
        for (const auto& [n, r] : SongsInUse())
            if (r == song) return true;
        return false;
    }
    bool AlbumHeld(const AlbumRecord& album) {
        for (const auto& [n, r] : AlbumsInUse())
            if (r == album) return true;
        return false;
    }
    // An outcome seen with a fault: never a duplicate, and done when the
    // fault did not happen.
    static void ExpectPlausible(ChangeOutcome outcome, bool fired, const std::string& where) {
        // None of the songs or albums these tests store or replace directly has a key that is
        // already taken, so a duplicate here could only be a disk error reported under the wrong
        // name.
        EXPECT_NE(outcome, ChangeOutcome::duplicate) << where;
        // With a fault, any outcome but duplicate is accepted here; the caller then compares the
        // tables with it.
        if (!fired) {
            EXPECT_EQ(outcome, ChangeOutcome::done) << where;
        }
    }
};

TEST_F(ChangeFaultsTest, SongStoreIsCompleteOrAbsent) {
    // A song that is already there gives the counts below something to differ from: 2 when the
    // store was done, 1 when it was not.
    SongAdd("Angie", "Rolling Stones", "Goats Head Soup");
    const SongRecord song = MakeSong("Yesterday", "Beatles", "Help!");
    ChangeOutcome outcome{};
    EveryCallFailing(
        [&] {
            RecordNumber number = 0;
            outcome = SongStore(songs, song, number).outcome;
        },
        [&](bool fired, const std::string& where) {
            ExpectPlausible(outcome, fired, where);
            EXPECT_EQ(SongHeld(song), outcome == ChangeOutcome::done) << where;
            // The count catches what SongHeld cannot see, such as a record left in use with other
            // contents or the same song stored twice.
            EXPECT_EQ(RecordCount(songs), outcome == ChangeOutcome::done ? 2 : 1) << where;
        });
}

TEST_F(ChangeFaultsTest, SongReplaceIsNewOrOld) {
    SongAdd("Angie", "Rolling Stones", "Goats Head Soup");
    const RecordNumber number = SongAdd("Help", "Beatles", "Help!");
    // The old copy is read back from the table because SongReplace compares it with the stored
    // record and answers stale when they differ.
    const SongRecord before = SongAt(number);
    // Name, artist and album all differ from the old song, so the entries of all three indexes
    // have to move and a fault can strike between any two of them.
    const SongRecord after = MakeSong("Help Me", "Beatles, The", "Help! (remastered)");
    ChangeOutcome outcome{};
    EveryCallFailing(
        [&] {
            SongRecord stored;
            outcome = SongReplace(songs, number, before, after, stored).outcome;
        },
        [&](bool fired, const std::string& where) {
            ExpectPlausible(outcome, fired, where);
            // Comparing the whole record with exactly one of the two versions also rejects a mix,
            // such as the new name with the old artist.
            EXPECT_EQ(SongAt(number), outcome == ChangeOutcome::done ? after : before) << where;
        });
}

TEST_F(ChangeFaultsTest, SongRemoveIsAllOrNothing) {
    SongAdd("Angie", "Rolling Stones", "Goats Head Soup");
    const RecordNumber number = SongAdd("Help", "Beatles", "Help!");
    const SongRecord song = SongAt(number);
    ChangeOutcome outcome{};
    EveryCallFailing(
        [&] {
            SongRecord stored;
            outcome = SongRemove(songs, number, song, stored).outcome;
        },
        [&](bool fired, const std::string& where) {
            ExpectPlausible(outcome, fired, where);
            // The condition is the reverse of the one for a store: the song must still be there
            // unless the removal was done.
            EXPECT_EQ(SongHeld(song), outcome != ChangeOutcome::done) << where;
        });
}

TEST_F(ChangeFaultsTest, AlbumSaveIsCompleteOrAbsent) {
    AlbumAdd("Abbey Road", "Beatles, The");
    AlbumRecord album = MakeAlbum("Wall, The", "Pink Floyd", "Harvest");
    // Two media flags are set so that the comparison of the whole record covers a media field that
    // is not zero.
    album.media = mediaCd | mediaLp;
    ChangeOutcome outcome{};
    EveryCallFailing(
        [&] {
            RecordNumber number = 0;
            outcome = AlbumStore(albums, album, number).outcome;
        },
        [&](bool fired, const std::string& where) {
            ExpectPlausible(outcome, fired, where);
            EXPECT_EQ(AlbumHeld(album), outcome == ChangeOutcome::done) << where;
            EXPECT_EQ(RecordCount(albums), outcome == ChangeOutcome::done ? 2 : 1) << where;
        });
}

TEST_F(ChangeFaultsTest, AlbumDeleteIsAllOrNothingAndNeverTouchesTheSongs) {
    // Both albums have the same artist and so the same text in key 2; the entry to delete can only
    // be told from the other by its record number.
    const RecordNumber number = AlbumAdd("Abbey Road", "Beatles, The");
    AlbumAdd("Help!", "Beatles, The");
    // The song names the deleted album and its artist, so it is the one that would suffer if the
    // removal reached over to the songs.
    SongAdd("Something", "Beatles, The", "Abbey Road");
    const AlbumRecord album = AlbumAt(number);
    const auto songsBefore = SongsInUse();
    ChangeOutcome outcome{};
    EveryCallFailing(
        [&] {
            AlbumRecord stored;
            outcome = AlbumRemove(albums, number, album, stored).outcome;
        },
        [&](bool fired, const std::string& where) {
            ExpectPlausible(outcome, fired, where);
            EXPECT_EQ(AlbumHeld(album), outcome != ChangeOutcome::done) << where;
            EXPECT_EQ(SongsInUse(), songsBefore) << where;
        });
}

// The rename of an album and its carry-over, as Edit runs them: the album is
// replaced, and when that is done its songs follow.
TEST_F(ChangeFaultsTest, AlbumEditWithTheCarryOverLeavesEachRecordWhollyOldOrNew) {
    // Key 1 of a song is its name and album. Come Together can follow the rename, Something has
    // another artist, and Octopus's Garden would get the key that the last song already holds, so
    // a full carry-over changes one song and leaves one unchanged.
    const RecordNumber album = AlbumAdd("Abbey Road", "Beatles, The", "Apple");
    const RecordNumber come = SongAdd("Come Together", "Beatles, The", "Abbey Road");
    const RecordNumber cocker = SongAdd("Something", "Joe Cocker", "Abbey Road");
    const RecordNumber octopus = SongAdd("Octopus's Garden", "Beatles, The", "Abbey Road");
    const RecordNumber taken =
        SongAdd("Octopus's Garden", "Beatles, The", "Abbey Road (Remastered)");

    const AlbumRecord before = AlbumAt(album);
    AlbumRecord after = before;
    after.albumName.Assign("Abbey Road (Remastered)");
    const SongRecord comeOld = SongAt(come);
    SongRecord comeNew = comeOld;
    comeNew.album = after.albumName;
    const SongRecord cockerOld = SongAt(cocker);
    const SongRecord octopusOld = SongAt(octopus);
    const SongRecord takenOld = SongAt(taken);

    ChangeOutcome outcome{};
    RenameCarryResult carry;
    EveryCallFailing(
        [&] {
            AlbumRecord stored;
            outcome = AlbumReplace(albums, album, before, after, stored).outcome;
            // The result is cleared on every run; otherwise a run whose album replace failed would
            // still show the count of an earlier run, and the check of songsChanged below would
            // compare against that.
            carry = RenameCarryResult();
            if (outcome == ChangeOutcome::done) carry = AlbumRenameCarry(songs, before, after);
        },
        [&](bool fired, const std::string& where) {
            ExpectPlausible(outcome, fired, where);
            const bool albumNew = outcome == ChangeOutcome::done;
            EXPECT_EQ(AlbumAt(album), albumNew ? after : before) << where;
            // The song by another artist and the colliding one never change.
            EXPECT_EQ(SongAt(cocker), cockerOld) << where;
            EXPECT_EQ(SongAt(octopus), octopusOld) << where;
            EXPECT_EQ(SongAt(taken), takenOld) << where;
            const SongRecord comeNow = SongAt(come);
            EXPECT_TRUE(comeNow == comeOld || comeNow == comeNew) << where;
            // The report must agree with the table in both directions: a song that changed is
            // counted, and a counted song did change.
            EXPECT_EQ(comeNow == comeNew, carry.songsChanged == 1) << where;
            // When the album kept its old name the carry-over was not run, so its song must be old
            // too and the counts below have nothing to say.
            if (!albumNew) {
                EXPECT_EQ(comeNow, comeOld) << where;
                return;
            }
            // A fault can end the walk early, and then the counts may cover only part of the
            // songs. The song by Joe Cocker is in neither count, which is why the sum is 2 and not
            // 3.
            if (carry.walkComplete) {
                // Both songs of the album are accounted for.
                EXPECT_EQ(carry.songsChanged + carry.songsUnchanged, 2) << where;
            }
            if (!fired) {
                EXPECT_EQ(carry.songsChanged, 1) << where;
                EXPECT_EQ(carry.songsUnchanged, 1) << where;
            }
        });
}

}  // namespace
