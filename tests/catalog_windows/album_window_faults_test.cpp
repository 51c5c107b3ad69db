// A failing disk access at any point of a change made through an album
// window: the tables are left sound, every record wholly as it was or wholly
// as it should be, before and after they are opened again, and what the
// window tells the user matches what the tables hold.
#include <gtest/gtest.h>

#include <functional>

#include "catalog/records/hand_over.h"
#include "catalog/windows/album_entry_dialog.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/fast_add_dialog.h"
#include "tests/catalog_windows/support/album_window_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "ui/input_line.h"

namespace {

// Measures how many file calls a change makes when nothing fails, then repeats the change once per
// call with that one call failing. A test hands EveryCallFailing three functions: one opens the
// window, one queues the change as keys and box answers, and one judges the result. The judge
// works from the tables, finding out whether the old or the new record is held, and then demands
// the boxes and window contents that go with it. It runs twice per round, and in the second, after
// reopening, the windows are closed and must not be touched.
class AlbumWindowFaultsTest : public AlbumWindowTest {
  protected:
    // Runs `change` on the tables as they are now, with the window `open`
    // makes, counting its file calls; then for every n puts the tables back,
    // opens the window again and runs the change with the nth call failing.
    // `check` judges the tables and the boxes shown after each run, and once
    // more (reopened true, boxes not looked at) after the tables were opened
    // again.
    void EveryCallFailing(
        const std::function<void()>& open, const std::function<void()>& change,
        const std::function<void(bool fired, bool reopened, const std::string& where)>& check) {
        // Kept before the first run, so each later round starts from the records the test has set
        // up and not from what the previous round left.
        TablesKeep();
        int calls = 0;
        // A failing number of 0 means that nothing fails and the calls are counted. The window is
        // opened and pumped before the injector exists, so only the calls of the change itself are
        // counted and hit.
        auto run = [&](int failing, const std::string& where) {
            boxes.clear();
            open();
            Pump();
            bool fired = false;
            {
                FaultInjector faults;
                if (failing > 0) faults.FailCall(FileCall::any, failing, EIO);
                change();
                Pump();
                // Read while the injector is still there. It can be false in a numbered round too,
                // if the change ends before making its nth call, and check then demands full
                // success.
                fired = faults.Fired();
                // Only the run without a fault sets the count: a failing run may stop early or do
                // extra work, and taking its number would move the end of the loop below.
                if (failing == 0) calls = faults.Count(FileCall::any);
            }
            ExpectSound(where);
            check(fired, false, where);
            // The windows go before the tables they work on are closed, and the next round opens
            // its own. Pump lets the closing finish first.
            for (ui::View* w : Windows()) dynamic_cast<ui::Window*>(w)->CloseNow();
            Pump();
            TablesClose();
            TablesOpen();
            ExpectSound(where + ", reopened");
            check(fired, true, where + ", reopened");
        };
        run(0, "no fault");
        // Guards against a test that passes without testing: if the change made hardly any file
        // calls, the loop below would try next to nothing.
        ASSERT_GT(calls, 10);
        for (int n = 1; n <= calls; ++n) {
            TablesRestore();
            run(n, "call " + std::to_string(n) + " of " + std::to_string(calls));
        }
    }

    AlbumInfoDialog* InfoOpen(const std::string& name, const std::string& artist) {
        // The whole hand-over is filled in again for each round, so nothing that an earlier window
        // or round left in it decides which album is opened.
        AlbumHandOver.albumName.Assign(name);
        AlbumHandOver.artist.Assign(artist);
        AlbumHandOver.keyNumber = 1;
        AlbumHandOver.recordNumber = 0;
        AlbumHandOver.searchMode = 0;
        return AlbumInfoOpen(h->Desktop());
    }
    AlbumInfoDialog* Info() {
        // Looked up each time instead of being kept, because every round has a new window; null
        // once the windows are closed.
        auto found = WindowsOf<AlbumInfoDialog>();
        return found.empty() ? nullptr : found.front();
    }
    // The slot in use that holds exactly this record, 0 when none does.
    RecordNumber AlbumSlot(const AlbumRecord& album) {
        // The whole record is compared, so one written only in part matches neither the old nor
        // the new version and shows up as held by no slot.
        for (const auto& [n, a] : AlbumsInUse())
            if (a == album) return n;
        return 0;
    }
    RecordNumber SongSlot(const SongRecord& song) {
        for (const auto& [n, s] : SongsInUse())
            if (s == song) return n;
        return 0;
    }
    // Up to three boxes closed as they come.
    void BoxesAnswer(uint16_t first = ui::cmCancel) {
        // How many boxes come depends on the call that fails, so answers for three are queued. The
        // first can differ, as Delete needs a Yes to its question before an error can follow.
        BoxAnswer(first);
        BoxAnswer();
        BoxAnswer();
    }
};

TEST_F(AlbumWindowFaultsTest, SaveStoresTheAlbumOrSaysItCouldNot) {
    // One album is there from the start, so the count is 1 or 2 and the indexes already have an
    // entry that a failed Save could damage.
    AlbumAdd("Abbey Road", "Beatles, The");
    AlbumFormData wall;
    wall.albumName.Assign("Wall, The");
    wall.artist.Assign("Pink Floyd");
    wall.media = mediaCd | mediaLp;
    AlbumEntryDialog* entry = nullptr;
    EveryCallFailing(
        [&] { entry = AlbumEntryOpen(h->Desktop()); },
        [&] {
            AlbumLinesSet(*entry, wall);
            Key(keys::Alt('S'));
            BoxesAnswer();
        },
        [&](bool fired, bool reopened, const std::string& where) {
            bool stored = false;
            for (const auto& [n, a] : AlbumsInUse()) stored |= a == wall.Record();
            // The count and the exact match must agree: a record stored only in part would raise
            // the count to 2 while stored stays false.
            EXPECT_EQ(AlbumCount(), stored ? 2 : 1) << where;
            // The reverse is not demanded: a fault may hit a call the Save can do without, and the
            // album is then stored although fired is true.
            if (!fired) {
                EXPECT_TRUE(stored) << where;
            }
            // From here on the window is looked at, and after the reopening entry points to one
            // that has been closed.
            if (reopened) return;
            if (stored) {
                EXPECT_TRUE(boxes.empty()) << where;
                EXPECT_EQ(AlbumLines(*entry), AlbumFormData()) << where;
            } else {
                EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to update Album database!"}))
                    << where;
                EXPECT_EQ(AlbumLines(*entry), wall) << where;
            }
        });
}

TEST_F(AlbumWindowFaultsTest, EditWithTheCarryOverLeavesEachRecordWhollyOldOrNewAndSaysWhich) {
    const RecordNumber album = AlbumAdd("Abbey Road", "Beatles, The", "Apple");
    const RecordNumber come = Add("Come Together", "Beatles, The", "Abbey Road");
    const RecordNumber cocker = Add("Something", "Joe Cocker", "Abbey Road");
    const RecordNumber octopus = Add("Octopus's Garden", "Beatles, The", "Abbey Road");
    // This title is already on the album of the new name, so the Octopus's Garden of the old album
    // cannot follow even without a fault. One song is therefore left behind in every successful
    // edit.
    Add("Octopus's Garden", "Beatles, The", "Abbey Road (Remastered)");
    const AlbumRecord before = AlbumAt(album);
    AlbumRecord after = before;
    after.albumName.Assign("Abbey Road (Remastered)");
    const SongRecord comeOld = Stored(come);
    const SongRecord comeNew = MakeSong("Come Together", "Beatles, The", "Abbey Road (Remastered)");
    const SongRecord cockerOld = Stored(cocker), octopusOld = Stored(octopus);

    EveryCallFailing(
        [&] { InfoOpen("Abbey Road", "Beatles, The"); },
        [&] {
            InputLines(*Info())[0]->TextSet("Abbey Road (Remastered)");
            Key(keys::Alt('E'));
            BoxesAnswer();
        },
        [&](bool fired, bool reopened, const std::string& where) {
            // The album and its song are each held once, old or new; a fault
            // may have kept a new one in its interim slot.
            const RecordNumber albumOld = AlbumSlot(before), albumNew = AlbumSlot(after);
            // Exactly one of the two must be 0. Both 0 would mean a lost or half-written album,
            // neither 0 an album held twice.
            ASSERT_NE(albumOld == 0, albumNew == 0) << where;
            const AlbumRecord now = albumNew != 0 ? after : before;
            const RecordNumber comeOldSlot = SongSlot(comeOld), comeNewSlot = SongSlot(comeNew);
            ASSERT_NE(comeOldSlot == 0, comeNewSlot == 0) << where;
            const SongRecord comeNow = comeNewSlot != 0 ? comeNew : comeOld;
            EXPECT_EQ(Stored(cocker), cockerOld) << where;
            EXPECT_EQ(Stored(octopus), octopusOld) << where;
            // Songs follow only a changed album: if the album is still the old one, it sits in its
            // own slot and its song must be old too.
            if (now == before) {
                EXPECT_EQ(albumOld, album) << where;
                EXPECT_EQ(comeNow, comeOld) << where;
            }
            // Without a fault both changed records end in the slots they started from, so record
            // numbers survive an edit.
            if (!fired) {
                EXPECT_EQ(albumNew, album) << where;
                EXPECT_EQ(comeNewSlot, come) << where;
            }
            if (reopened) return;
            AlbumInfoDialog* info = Info();
            ASSERT_NE(info, nullptr) << where;
            EXPECT_EQ(info->keptRecord, now) << where << ": the window keeps what is stored";
            // Compared with the slot found in the tables and not with the first number, since the
            // new record may be in another slot after a fault.
            EXPECT_EQ(info->position.recordNumber, albumNew != 0 ? albumNew : albumOld)
                << where << ": the window is on the album's slot";
            if (now == before) {
                EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to update Album database!"}))
                    << where;
                return;
            }
            // The colliding song counts as 1, and Come Together adds 1 if it kept the old name: "1
            // song still names" or "2 songs still name". The song by Joe Cocker is not counted, as
            // it is not by the album's artist.
            const int left = 1 + (comeNow == comeOld ? 1 : 0);
            const std::string counted = "Album changed / " + std::to_string(left) +
                                        (left == 1 ? " song still names" : " songs still name") +
                                        " the old album";
            ASSERT_EQ(boxes.size(), 1u) << where;
            EXPECT_TRUE(boxes[0] == counted ||
                        boxes[0] ==
                            "Unable to update Song database! / Some songs still name the old album")
                << where << ": " << boxes[0];
        });
}

TEST_F(AlbumWindowFaultsTest, DeleteRemovesTheAlbumOrSaysItCouldNotAndNeverTouchesItsSongs) {
    const RecordNumber album = AlbumAdd("Help!", "Beatles, The", "Parlophone");
    AlbumAdd("Abbey Road", "Beatles, The");
    Add("Help", "Beatles, The", "Help!");
    const AlbumRecord help = AlbumAt(album);
    // Compared with the numbers included, so a song that was moved, changed or removed along with
    // its album would be noticed, also after the reopening.
    const auto songs = SongsInUse();
    EveryCallFailing([&] { InfoOpen("Help!", "Beatles, The"); },
                     [&] {
                         Key(keys::Alt('D'));
                         BoxesAnswer(ui::cmYes);
                     },
                     [&](bool fired, bool reopened, const std::string& where) {
                         EXPECT_EQ(SongsInUse(), songs) << where;
                         bool held = false;
                         for (const auto& [n, a] : AlbumsInUse()) held |= a == help;
                         EXPECT_EQ(AlbumCount(), held ? 2 : 1) << where;
                         if (!fired) {
                             EXPECT_FALSE(held) << where;
                         }
                         if (reopened) return;
                         // The question comes in every round; what follows depends on whether the
                         // album is still held. A deleted album normally gives no further box, and
                         // a second one is accepted only if a fault fired.
                         std::vector<std::string> expected = {"Delete this album information?"};
                         if (held) expected.push_back("Unable to update Album database!");
                         // Deleted, with the neighbour it then shows unreadable.
                         else if (fired && boxes.size() == 2)
                             expected.push_back("Unable to read Album database!");
                         EXPECT_EQ(boxes, expected) << where;
                     });
}

TEST_F(AlbumWindowFaultsTest, FastAddStoresTheSongOrKeepsTheTitle) {
    Add("Dogs", "Pink Floyd", "Animals");
    AlbumFormData animals;
    animals.albumName.Assign("Animals");
    animals.artist.Assign("Pink Floyd");
    const SongRecord pigs = MakeSong("Pigs", "Pink Floyd", "Animals");
    // Filled by a step while Fast Add is open and read by the check after Esc has closed it, so it
    // has to live outside both functions.
    std::string lineAfter;
    EveryCallFailing([&] { AlbumLinesSet(*AlbumEntryOpen(h->Desktop()), animals); },
                     [&] {
                         Key(keys::Alt('F'));
                         Type("Pigs");
                         Key(keys::enter);
                         // Needed for the rounds in which storing fails: the error box has to be
                         // closed before the next step can find Fast Add on top again.
                         BoxAnswer();
                         h->Step([&] {
                             auto* fast = dynamic_cast<FastAddDialog*>(h->app->ModalTop());
                             // The text for a missing window equals neither of the two values the
                             // check allows, so a Fast Add that closed by itself fails the test.
                             lineAfter = fast ? fast->SongLine()->Text() : "no Fast Add";
                         });
                         Key(keys::esc);
                     },
                     [&](bool fired, bool reopened, const std::string& where) {
                         bool stored = false;
                         for (const auto& [n, s] : SongsInUse()) stored |= s == pigs;
                         // Dogs is the 1; a second song may be counted only if it is exactly Pigs
                         // on this album.
                         EXPECT_EQ(Count(), stored ? 2 : 1) << where;
                         if (!fired) {
                             EXPECT_TRUE(stored) << where;
                         }
                         if (reopened) return;
                         // An emptied line tells the user that the title was stored, so it must go
                         // with a stored song and no box. A title still in the line must go with
                         // the error and can be entered again.
                         EXPECT_EQ(lineAfter, stored ? "" : "Pigs") << where;
                         EXPECT_EQ(boxes,
                                   stored ? std::vector<std::string>{}
                                          : std::vector<std::string>{"Unable to update database!"})
                             << where;
                     });
}

}  // namespace
