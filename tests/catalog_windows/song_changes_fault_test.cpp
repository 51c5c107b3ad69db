// A single failing disk access anywhere in storing, changing or removing a
// song leaves the table either as it was or as it should be, with exactly
// one entry per index for every song, and only a refused duplicate is ever
// reported as a duplicate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "catalog/records/catalog_keys.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/song_changes.h"
#include "tests/catalog_windows/support/song_table_fixture.h"
#include "tests/engine/support/fault_injection.h"

namespace {

// Breaks one file call at a time while a song is stored, replaced or removed, and checks after
// each failure that the records and the indexes still agree. A test hands EveryCallFailing a
// `change` to run and a `check` that compares the reported outcome with the table and then undoes
// a change that went through. The undoing lets the runs share one table, since each run has to
// start from the same two songs. ExpectSound runs before `check`, so it sees what the fault left
// and not what the undoing made of it.
class SongFaultsTest : public SongTableTest {
  protected:
    void SetUp() override {
        SongTableTest::SetUp();
        // The order matters: Help goes in second and gets slot 2, the number the replace and
        // remove tests start from.
        Add("Angie", "Rolling Stones", "Goats Head Soup");
        Add("Help", "Beatles", "Help!");
    }

    // The songs in use, by slot.
    std::vector<std::pair<RecordNumber, SongRecord>> InUse() {
        std::vector<std::pair<RecordNumber, SongRecord>> out;
        // Freed slots still lie within highestSlot, so every slot is read and those with a nonzero
        // status are passed over.
        for (RecordNumber n = 1; n <= SongTable->descriptors[0].highestSlot; ++n) {
            SongRecord r = Stored(n);
            if (r.status == 0) out.push_back({n, r});
        }
        return out;
    }
    bool Holds(const SongRecord& song) {
        for (const auto& [n, r] : InUse())
            if (r == song) return true;
        return false;
    }
    // Every song in use has exactly its own entry in every index, and the
    // indexes hold nothing else.
    void ExpectSound(const std::string& where) {
        const auto songs = InUse();
        for (int k = 1; k <= 3; ++k) {
            std::vector<IndexEntry> expected;
            for (const auto& [n, r] : songs) expected.push_back({n, SongKey(r, uint16_t(k))});
            auto actual = Entries(k);
            // `expected` is built by slot while the index is walked in its own order, so both are
            // sorted alike. The key breaks ties, which lets a song with a leftover second entry
            // show up as a plain mismatch.
            auto order = [](const IndexEntry& a, const IndexEntry& b) {
                return a.recordNumber != b.recordNumber ? a.recordNumber < b.recordNumber
                                                        : a.key < b.key;
            };
            std::sort(expected.begin(), expected.end(), order);
            std::sort(actual.begin(), actual.end(), order);
            EXPECT_EQ(actual, expected) << where << ", index " << k;
        }
    }
    // Runs `change` once counting its file calls, then again with each call
    // failing in turn; `check` judges each outcome and puts the table back.
    void EveryCallFailing(const std::function<SongChange()>& change,
                          const std::function<void(SongChange, const std::string&)>& check) {
        int calls = 0;
        {
            FaultInjector counting;
            SongChange first = change();
            // Read before `check` runs, so the file calls made to undo the change are not counted.
            calls = counting.Count(FileCall::any);
            check(first, "no fault");
        }
        // Guards against a loop that tests next to nothing because hardly any calls were counted.
        ASSERT_GT(calls, 10);
        for (int n = 1; n <= calls; ++n) {
            SongChange outcome;
            bool fired;
            {
                FaultInjector faults;
                // Only call n fails. The injector ends with this block, so the checks below read
                // the table through a working disk.
                faults.FailCall(FileCall::any, n, EIO);
                outcome = change();
                fired = faults.Fired();
            }
            const std::string where = "call " + std::to_string(n);
            EXPECT_NE(outcome, SongChange::duplicate) << where;
            // A run may make fewer calls than the counted one. Call n is then never reached, and
            // the change has to succeed.
            if (!fired) {
                EXPECT_EQ(outcome, SongChange::done) << where;
            }
            ExpectSound(where);
            check(outcome, where);
        }
    }
};

TEST_F(SongFaultsTest, StoreIsCompleteOrAbsent) {
    const SongRecord song = MakeSong("Yesterday", "Beatles", "Help!");
    EveryCallFailing(
        [&] {
            RecordNumber number = 0;
            return SongStore(SongTable, song, number);
        },
        [&](SongChange outcome, const std::string& where) {
            EXPECT_EQ(Holds(song), outcome == SongChange::done) << where;
            // Takes the song out again if it was stored. Left in, it would make the next run a
            // duplicate, which EveryCallFailing rejects.
            for (const auto& [n, r] : InUse()) {
                SongRecord stored;
                if (r == song) {
                    ASSERT_EQ(SongRemove(SongTable, n, r, stored), SongChange::done);
                }
            }
            EXPECT_EQ(Count(), 2) << where;
        });
}

TEST_F(SongFaultsTest, ReplaceIsNewOrOld) {
    const SongRecord before = MakeSong("Help", "Beatles", "Help!");
    // All three fields differ from `before`, so the entry in each index has to move and a fault
    // can strike between any two of them.
    const SongRecord after = MakeSong("Help Me", "The Beatles", "Help! (remastered)");
    const RecordNumber number = 2;
    EveryCallFailing(
        [&] {
            SongRecord stored;
            return SongReplace(SongTable, number, before, after, stored);
        },
        [&](SongChange outcome, const std::string& where) {
            EXPECT_EQ(Stored(number), outcome == SongChange::done ? after : before) << where;
            SongRecord stored;
            if (outcome == SongChange::done) {
                ASSERT_EQ(SongReplace(SongTable, number, after, before, stored), SongChange::done);
            }
        });
}

TEST_F(SongFaultsTest, RemoveIsAllOrNothing) {
    const SongRecord song = MakeSong("Help", "Beatles", "Help!");
    // Not const: storing the song again below writes its new slot here, and the next run removes
    // it from there.
    RecordNumber number = 2;
    EveryCallFailing(
        [&] {
            SongRecord stored;
            return SongRemove(SongTable, number, song, stored);
        },
        [&](SongChange outcome, const std::string& where) {
            EXPECT_EQ(Holds(song), outcome != SongChange::done) << where;
            if (outcome == SongChange::done) {
                ASSERT_EQ(SongStore(SongTable, song, number), SongChange::done);
            }
        });
}

}  // namespace
