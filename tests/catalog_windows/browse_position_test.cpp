// Browser positions walking an index that other walkers share.
#include "catalog/windows/browse_position.h"

#include <gtest/gtest.h>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/catalog_windows/support/song_table_fixture.h"

namespace {

// Four songs whose order of creation differs from their order by name. In a new table they get the
// record numbers 1 to 4 in the order of the Add calls, so a walk that followed record numbers
// instead of the index would give other results than the tests expect.
class BrowsePositionTest : public SongTableTest {
  protected:
    void SetUp() override {
        SongTableTest::SetUp();
        // Name order: Angie, Brown Sugar, Miss You, Wild Horses.
        wild = Add("Wild Horses", "Stones", "Sticky Fingers");
        angie = Add("Angie", "Stones", "Soup");
        miss = Add("Miss You", "Stones", "Some Girls");
        brown = Add("Brown Sugar", "Stones", "Sticky Fingers");
    }

    // Gives a position on the first entry of index 1 at or after the name; artist and album can
    // stay empty for that. The check is an EXPECT because an ASSERT can't be used in a function
    // that returns a value, so a failed search still hands back the position.
    BrowsePosition At(const std::string& name) {
        BrowsePosition p;
        p.keyNumber = 1;
        EXPECT_TRUE(PositionSearch(SongTable, p, SongKey(MakeSong(name, "", ""), 1)));
        return p;
    }

  public:
    // Public because the case tables below name these fields through pointers to members of this
    // class. The body of a TEST_F belongs to a derived class, and from there a protected member
    // can't be named as &BrowsePositionTest::wild.
    RecordNumber wild = 0, angie = 0, miss = 0, brown = 0;
};

TEST_F(BrowsePositionTest, SearchFindsTheFirstEntryAtOrAfterABeginning) {
    // A small "b" finds "Brown Sugar", so the search doesn't depend on the case of the letters.
    BrowsePosition p = At("b");
    EXPECT_EQ(p.recordNumber, brown);
    // The position takes over the full key of the entry found, not the text searched for. The
    // expected key is built without the artist, although the stored song has one: index 1 is made
    // of name and album.
    EXPECT_EQ(p.keyString.Text(), SongKey(MakeSong("Brown Sugar", "", "Sticky Fingers"), 1));
    BrowsePosition beyond;
    beyond.keyNumber = 1;
    // This text sorts after all four names, so there is no entry to stand on. The search returns
    // false, leaves its code in DbStatus and leaves the record number at 0.
    EXPECT_FALSE(PositionSearch(SongTable, beyond, "ZZZ"));
    EXPECT_EQ(DbStatus.code, 10210);
    EXPECT_EQ(beyond.recordNumber, 0);
}

// Two positions start on the same entry and move independently. Each has to continue from the
// entry it holds itself, whatever the other one or a plain walk of the index did in between.
TEST_F(BrowsePositionTest, EachPositionStepsFromItsOwnEntry) {
    BrowsePosition first = At("Angie");
    BrowsePosition second = At("Angie");
    ASSERT_TRUE(PositionStep(SongTable, second, +1));
    ASSERT_TRUE(PositionStep(SongTable, second, +1));
    EXPECT_EQ(second.recordNumber, miss);
    // Another walk of the same index runs the engine's position off the end.
    RecordNumber n = 0;
    KeyString k;
    KeySearch(SongTable, 1, n, k);
    while (DbStatus.ok) KeyNext(SongTable, 1, n, k);

    ASSERT_TRUE(PositionStep(SongTable, first, +1));
    EXPECT_EQ(first.recordNumber, brown);
    ASSERT_TRUE(PositionStep(SongTable, second, -1));
    EXPECT_EQ(second.recordNumber, brown);
    ASSERT_TRUE(PositionStep(SongTable, first, -1));
    EXPECT_EQ(first.recordNumber, angie);
}

// A step past an end fails, marks the position as outside and leaves the record number alone. From
// there the same direction wraps to the other end, while the opposite direction returns to the
// entry just left. From Wild Horses, +1 fails, another +1 gives Angie, and -1 instead gives Wild
// Horses.
TEST_F(BrowsePositionTest, RunningOffAnEndThenStartsFromTheOtherEnd) {
    struct Case {
        const char* start;
        int direction;
        // The record numbers are fields of the running test, so the table names the field and the
        // loop reads it with this->*.
        RecordNumber BrowsePositionTest::*end;
        RecordNumber BrowsePositionTest::*again;  // the next step in the same direction
        RecordNumber BrowsePositionTest::*back;   // the step in the other direction instead
    };
    const Case cases[] = {
        {"Wild Horses", +1, &BrowsePositionTest::wild, &BrowsePositionTest::angie,
         &BrowsePositionTest::wild},
        {"Angie", -1, &BrowsePositionTest::angie, &BrowsePositionTest::wild,
         &BrowsePositionTest::angie},
    };
    for (const Case& c : cases) {
        for (bool sameDirection : {true, false}) {
            // A new position for each direction, because the second step uses up the outside
            // state.
            BrowsePosition p = At(c.start);
            EXPECT_FALSE(PositionStep(SongTable, p, c.direction)) << c.start;
            EXPECT_TRUE(p.outside);
            EXPECT_EQ(p.recordNumber, this->*c.end) << "keeps naming the entry shown";
            // A search elsewhere in between must not matter.
            At("Miss");
            int next = sameDirection ? c.direction : -c.direction;
            ASSERT_TRUE(PositionStep(SongTable, p, next)) << c.start;
            EXPECT_EQ(p.recordNumber, this->*(sameDirection ? c.again : c.back)) << c.start;
            EXPECT_FALSE(p.outside);
        }
    }
}

TEST_F(BrowsePositionTest, AnIndexWithDuplicatesIsWalkedEntryByEntryAndWrapsToo) {
    // Album order: Some Girls (miss), Soup (angie), Sticky Fingers (wild, brown
    // by record number).
    BrowsePosition p;
    // The index has to be chosen before the search, and the key passed to it has to be built for
    // the same number.
    p.keyNumber = 3;
    ASSERT_TRUE(PositionSearch(SongTable, p, SongKey(MakeSong("", "", "sticky"), 3)));
    EXPECT_EQ(p.recordNumber, wild);
    // Both songs have the same album, so this step moves between entries with equal keys. Going by
    // the key value alone would skip brown.
    ASSERT_TRUE(PositionStep(SongTable, p, +1));
    EXPECT_EQ(p.recordNumber, brown);
    EXPECT_FALSE(PositionStep(SongTable, p, +1));
    ASSERT_TRUE(PositionStep(SongTable, p, -1)) << DbStatus.code;
    EXPECT_EQ(p.recordNumber, brown) << "from outside, backwards starts at the last entry";
    ASSERT_TRUE(PositionStep(SongTable, p, -1));
    EXPECT_EQ(p.recordNumber, wild);
    ASSERT_TRUE(PositionStep(SongTable, p, -1));
    EXPECT_EQ(p.recordNumber, angie);
    ASSERT_TRUE(PositionStep(SongTable, p, -1));
    EXPECT_EQ(p.recordNumber, miss);
    EXPECT_FALSE(PositionStep(SongTable, p, -1));
    ASSERT_TRUE(PositionStep(SongTable, p, +1));
    EXPECT_EQ(p.recordNumber, miss) << "from outside, forwards starts at the first entry";
}

// Both positions are taken before the removal and then name an entry that the index no longer has.
// Two are needed because the first step already moves a position away from the gap. From Brown
// Sugar, forwards gives Miss You and backwards Angie.
TEST_F(BrowsePositionTest, StepsFromAnEntryRemovedElsewhereReachItsNeighbours) {
    SongRecord stored;
    BrowsePosition forward = At("Brown Sugar");
    BrowsePosition backward = At("Brown Sugar");
    SongRecord kept = Stored(brown);
    ASSERT_EQ(SongRemove(SongTable, brown, kept, stored).outcome, ChangeOutcome::done);
    ASSERT_TRUE(PositionStep(SongTable, forward, +1));
    EXPECT_EQ(forward.recordNumber, miss);
    ASSERT_TRUE(PositionStep(SongTable, backward, -1));
    EXPECT_EQ(backward.recordNumber, angie);
}

// When the entry under a position is gone, PositionNear moves to the next one in the given
// direction. With none there, it returns false, keeps the old record number and marks the position
// as outside.
TEST_F(BrowsePositionTest, NearMovesToTheNeighbourOfARemovedEntry) {
    struct Case {
        const char* name;
        int direction;
        RecordNumber BrowsePositionTest::*removed;
        RecordNumber BrowsePositionTest::*neighbour;  // null member: none in that direction
    };
    // The removals add up, so the order of the rows matters. Miss You finds Angie behind it only
    // because Brown Sugar went in the first round. By the third row only Angie and Wild Horses are
    // left, and after the last row the table is empty.
    const Case cases[] = {
        {"Brown Sugar", +1, &BrowsePositionTest::brown, &BrowsePositionTest::miss},
        {"Miss You", -1, &BrowsePositionTest::miss, &BrowsePositionTest::angie},
        {"Wild Horses", +1, &BrowsePositionTest::wild, nullptr},
        {"Angie", -1, &BrowsePositionTest::angie, nullptr},
    };
    for (const Case& c : cases) {
        BrowsePosition p = At(c.name);
        SongRecord stored;
        ASSERT_EQ(SongRemove(SongTable, this->*c.removed, Stored(this->*c.removed), stored).outcome,
                  ChangeOutcome::done);
        // A null pointer to member counts as false, which selects the rows without a neighbour.
        if (c.neighbour) {
            ASSERT_TRUE(PositionNear(SongTable, p, c.direction)) << c.name;
            EXPECT_EQ(p.recordNumber, this->*c.neighbour) << c.name;
            EXPECT_FALSE(p.outside);
        } else {
            EXPECT_FALSE(PositionNear(SongTable, p, c.direction)) << c.name;
            EXPECT_EQ(p.recordNumber, this->*c.removed) << c.name;
            EXPECT_TRUE(p.outside);
        }
    }
}

TEST_F(BrowsePositionTest, AfterARebuildAPositionFindsItsRecordByItsUniqueKeyOrStandsOutside) {
    // Slot 1 freed: the rebuild moves Angie 2 -> 1, Miss You 3 -> 2, Brown Sugar 4 -> 3.
    const SongRecord brownSong = Stored(brown), missSong = Stored(miss);
    SongRecord stored;
    ASSERT_TRUE(SongRemove(SongTable, wild, Stored(wild), stored).Done());
    BrowsePosition onBrown;
    onBrown.keyNumber = 3;  // albums: Some Girls, Soup, Sticky Fingers
    // With wild removed, brown is the only song left on its album. Before that, the same album
    // search would have stopped at wild, which comes first among the equal keys.
    ASSERT_TRUE(PositionSearch(SongTable, onBrown, SongKey(brownSong, 3)));
    BrowsePosition onMiss = At("Miss You");
    onMiss.outside = true;  // as after an End of Search
    BrowsePosition gone = At("Angie");

    // The table is closed for the rebuild and opened again afterwards. The three positions are
    // plain values that live through this with their old record numbers.
    TableClose(SongTable);
    songTableDefinition.Rebuild();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    songTableDefinition.Open(SongTable);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;

    // The first key is the unique one that finds the record, the second is its key in the index
    // the position walks. Here these are indexes 1 and 3.
    ASSERT_TRUE(PositionRefind(SongTable, onBrown, SongKey(brownSong, 1), SongKey(brownSong, 3)));
    EXPECT_EQ(onBrown.recordNumber, 3);
    EXPECT_EQ(onBrown.keyString.Text(), SongKey(brownSong, 3));
    EXPECT_FALSE(onBrown.outside);
    // The position can be stepped right away in its own index: in album order Soup comes before
    // Sticky Fingers, which leads to Angie.
    ASSERT_TRUE(PositionStep(SongTable, onBrown, -1));
    EXPECT_EQ(Stored(onBrown.recordNumber).name.Text(), "Angie");

    // An outside position stays outside: Next starts at the first entry.
    ASSERT_TRUE(PositionRefind(SongTable, onMiss, SongKey(missSong, 1), SongKey(missSong, 1)));
    EXPECT_EQ(onMiss.recordNumber, 2);
    EXPECT_TRUE(onMiss.outside);
    ASSERT_TRUE(PositionStep(SongTable, onMiss, +1));
    EXPECT_EQ(Stored(onMiss.recordNumber).name.Text(), "Angie");

    // A record that is gone (here: an empty key) leaves the position on no
    // record, outside the index.
    EXPECT_FALSE(PositionRefind(SongTable, gone, "", ""));
    EXPECT_EQ(gone.recordNumber, 0);
    EXPECT_TRUE(gone.outside);
    EXPECT_FALSE(PositionRefind(SongTable, gone,
                                SongKey(MakeSong("Wild Horses", "", "Sticky Fingers"), 1), ""));
    // A position without a record can still be stepped. Being outside, it enters at the last
    // entry, which is Miss You now that Wild Horses is gone.
    ASSERT_TRUE(PositionStep(SongTable, gone, -1));
    EXPECT_EQ(Stored(gone.recordNumber).name.Text(), "Miss You");
}

}  // namespace
