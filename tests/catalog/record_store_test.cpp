/*
 * Checks that CatalogRecordStore either writes a record with an entry in every index or, when a
 * key is refused, takes back all it had written. Open creates a table from a definition and keeps
 * the handle and a copy of the definition, which the store calls and ExpectEntries then share.
 * Results are read back through the engine's own calls for records, keys and index checks, not
 * through the store. The engine reports through DbStatus, which the next engine call may
 * overwrite, so a code is looked at before any further call.
 */
#include "catalog/records/record_store.h"

#include <gtest/gtest.h>

#include <vector>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/catalog_records.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/engine_test_kit.h"

namespace {

std::vector<std::uint8_t> SongBytes(const char* name, const char* artist, const char* album) {
    SongRecord s;
    s.status = 77;  // the store writes 0 itself
    s.name.Assign(name);
    s.artist.Assign(artist);
    s.album.Assign(album);
    auto b = s.Encode();
    return {b.begin(), b.end()};
}

class RecordStore : public ::testing::Test {
  protected:
    // The song table, or one whose key 2 (artist) also refuses duplicates, so
    // that a refusal comes after an entry has been added.
    void Open(const CatalogTableDefinition& def) {
        def_ = def;
        // The table has the same name on every Open, so a test that opens a second one closes the
        // first before it.
        TableCreate(dir_ / "S", std::int32_t(def_.recordLength), def_.keyCount, def_.keys);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
        TableOpen(table_, dir_ / "S", true);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    void TearDown() override {
        if (table_) TableClose(table_);
    }
    // Every key holds exactly `entries` entries in a sound tree.
    void ExpectEntries(std::int32_t entries) {
        // Key numbers start at 1 while the array def_.keys starts at 0, so key 2 is described by
        // keys[1].
        for (KeyNumber k = 1; k <= def_.keyCount; ++k) {
            IndexCheckReport report;
            ASSERT_TRUE(IndexCheck(table_, k, report));
            EXPECT_TRUE(report.Clean()) << report.Summary();
            EXPECT_EQ(report.entries, entries) << "key " << k;
        }
    }

    // Members are destroyed in reverse order, so the engine ends before its directory goes away;
    // TearDown has closed the table before either.
    TempDir dir_;
    StartedEngine engine_;
    CatalogTableDefinition def_ = songTableDefinition;
    DbTable* table_ = nullptr;
};

TEST_F(RecordStore, StoresTheRecordWithStatusZeroAndEveryKey) {
    Open(songTableDefinition);
    auto bytes = SongBytes("Help", "Beatles, The", "Help!");
    RecordNumber n = 0;
    ASSERT_TRUE(CatalogRecordStore(table_, def_, bytes, n)) << DbStatus.code;
    EXPECT_EQ(n, 1);
    std::vector<std::uint8_t> stored(def_.recordLength);
    RecordGet(table_, n, stored);
    EXPECT_EQ(LeI32(stored, 0), 0);
    SongRecord song = SongRecord::Decode(stored.data());
    for (KeyNumber k = 1; k <= 3; ++k) {
        RecordNumber found = 0;
        // The key is built from the record as read back, so the entry is checked against what the
        // table holds and not against the input.
        KeyFind(table_, k, found, KeyString(SongKey(song, std::uint16_t(k))));
        EXPECT_TRUE(DbStatus.ok) << "key " << k;
        EXPECT_EQ(found, n);
    }
    ExpectEntries(1);
}

TEST_F(RecordStore, ARefusedKeyTakesBackWhatWasAdded) {
    struct Case {
        const char* what;
        bool artistUnique;
        const char* name;  // the second song's; the first is "Help" by "A" on "X"
        const char* artist;
        const char* album;
    } cases[] = {
        {"same name and album: key 1 refuses", false, "HELP ", "B", "x"},
        {"same artist: key 2 refuses after key 1 took its entry", true, "Other", "A", "Y"},
    };
    for (const auto& c : cases) {
        if (table_) TableClose(table_);
        CatalogTableDefinition def = songTableDefinition;
        if (c.artistUnique) def.keys[1].duplicatesAllowed = 0;
        Open(def);
        auto first = SongBytes("Help", "A", "X");
        RecordNumber n = 0;
        ASSERT_TRUE(CatalogRecordStore(table_, def_, first, n)) << c.what;
        // In the first case "HELP " and "x" are upper-cased and filled with blanks to 50
        // characters each, which gives the same key 1 as "Help" on "X". In the second case key 1
        // is new and only the artist collides.
        auto second = SongBytes(c.name, c.artist, c.album);
        // A value other than 0 shows that the refused store itself sets the number to 0.
        RecordNumber refused = 5;
        EXPECT_FALSE(CatalogRecordStore(table_, def_, second, refused)) << c.what;
        EXPECT_EQ(DbStatus.code, DbCode::duplicateKey) << c.what;
        EXPECT_EQ(refused, 0) << c.what;
        EXPECT_EQ(RecordCount(table_), 1) << c.what;
        // The record is added before its keys, so the refused song had a slot; a count of 1 here
        // shows it was given back.
        EXPECT_EQ(table_->descriptors[0].freeCount, 1) << c.what << ": the slot is free again";
        ExpectEntries(1);
        // The key 1 entry of the refused song is gone.
        RecordNumber found = 0;
        KeyFind(table_, 1, found, KeyString(SongKey(SongRecord::Decode(second.data()), 1)));
        // In the other case the refused song's key 1 is also the key of the first song, so the
        // search rightly finds that one.
        if (c.artistUnique) {
            EXPECT_EQ(DbStatus.code, DbCode::keyNotFound) << c.what;
        }
    }
}

}  // namespace
