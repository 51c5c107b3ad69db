// Albums typed into Album Entry and songs added with Fast Add.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "catalog/records/catalog_keys.h"
#include "catalog/windows/album_entry_dialog.h"
#include "catalog/windows/date_input_line.h"
#include "catalog/windows/fast_add_dialog.h"
#include "catalog/windows/required_input_line.h"
#include "tests/catalog_windows/support/album_window_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "ui/cluster.h"
#include "ui/frame.h"
#include "ui/input_line.h"

namespace {

// Plays keys and clicks into Album Entry and the Fast Add window opened from it, then compares
// boxes, fields, records and index entries with what should have come of them. Key, Type,
// BoxAnswer and Step only line up script steps; Pump plays them, so the answer to a modal box is
// queued before that box appears. What must be looked at while Fast Add is open therefore sits in
// a Step, whereas AlbumLinesSet acts at once, ahead of the keys still queued. The boxes and tones
// recorded add up over a test, so a check of one case's boxes empties the list first.
class AlbumEntryTest : public AlbumWindowTest {
  protected:
    AlbumEntryDialog* Entry() {
        AlbumEntryDialog* entry = AlbumEntryOpen(h->Desktop());
        Pump();
        return entry;
    }
    // Fields not given stay at their defaults, so the result can be compared whole with AlbumLines
    // and a stray label, date or media value fails the test too.
    static AlbumFormData Values(const std::string& name, const std::string& artist) {
        AlbumFormData f;
        f.albumName.Assign(name);
        f.artist.Assign(artist);
        return f;
    }
    // A step that checks the modal window on top is Fast Add.
    void ExpectFastAddOpen(bool open, const std::string& where) {
        // The step runs in a later Pump, after this method has returned, so open and where are
        // captured by value. With no modal window the cast of a null pointer gives null, which
        // counts as not open.
        h->Step([this, open, where] {
            EXPECT_EQ(dynamic_cast<FastAddDialog*>(h->app->ModalTop()) != nullptr, open) << where;
        });
    }
    // Drops the record numbers but keeps the order of SongsInUse, for tests that care about what
    // was stored and not about the slot it went to.
    std::vector<SongRecord> Songs() {
        std::vector<SongRecord> out;
        for (const auto& [n, s] : SongsInUse()) out.push_back(s);
        return out;
    }

    // A fault injector that steps of the script install and remove.
    std::unique_ptr<FaultInjector> faultScope;
};

TEST_F(AlbumEntryTest, SaveStoresTheAlbumAfterTheArticleRuleWithItsTwoKeys) {
    AlbumEntryDialog* entry = Entry();
    ASSERT_EQ(FocusedControl(), entry->NameLine());
    Type("The Wall");
    Key(keys::tab);
    Type("Pink Floyd");
    Key(keys::tab);
    Type("Harvest");
    Key(keys::tab);
    Type("11-30-79");
    Key(keys::tab);
    Type("Rock");
    Key(keys::Alt('S'));
    Pump();
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(AlbumCount(), 1);
    // Typed as "The Wall" and "11-30-79": the expected record holds what the lines make of them,
    // the article behind the name and slashes in the date.
    AlbumRecord wall = MakeAlbum("Wall, The", "Pink Floyd", "Harvest");
    wall.releaseDate.Assign("11/30/79");
    wall.category.Assign("Rock");
    EXPECT_EQ(AlbumAt(1), wall);
    // Key parts are upper case and padded with spaces to 50 characters: 9 for the name plus 41, 10
    // for the artist plus 40. Index 1 joins name and artist, index 2 holds the artist alone.
    const std::string name = "WALL, THE" + std::string(41, ' ');
    const std::string artist = "PINK FLOYD" + std::string(40, ' ');
    EXPECT_EQ(AlbumEntries(1), (std::vector<KeyEntry>{{1, name + artist}}));
    EXPECT_EQ(AlbumEntries(2), (std::vector<KeyEntry>{{1, artist}}));
    // On disk: slot 1 after the header record, the name at offset 4.
    std::ifstream in(dir / "ALBUM.DAT", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // Two records of 282 bytes, the header and slot 1, must be there before the bytes of slot 1
    // are read, or the next line would run past the vector.
    ASSERT_GE(bytes.size(), 2u * 282u);
    // The text is stored behind a length byte: \x09 counts the nine characters of "Wall, The",
    // which makes ten bytes to compare.
    EXPECT_EQ(std::string(bytes.data() + 282 + 4, 10), "\x09Wall, The");
    // Emptied for the next album, the focus back on the name.
    EXPECT_EQ(AlbumLines(*entry), AlbumFormData());
    EXPECT_EQ(FocusedControl(), entry->NameLine());
    // The emptied lines do not empty keptRecord: it still holds the album just stored.
    EXPECT_EQ(entry->keptRecord, wall);
    ExpectSound("after Save");

    // A Save by its letter while the name line keeps the focus stores the
    // name after the article rule too.
    Type("The Final Cut");
    AlbumLinesSet(*entry, Values("The Final Cut", "Pink Floyd"));
    Key(keys::Alt('S'));
    Pump();
    ASSERT_EQ(AlbumCount(), 2);
    EXPECT_EQ(AlbumAt(2).albumName.Text(), "Final Cut, The");
}

TEST_F(AlbumEntryTest, EachTickedMediaBoxIsOneBit) {
    struct Case {
        std::vector<int> items;  // boxes clicked, top to bottom: CD LP Cassette 45 EP DAT
        uint16_t media;
    };
    // Item i stands for bit i: CD and LP give 1 + 2 = 3, Cassette and DAT 4 + 32 = 36, all six 63,
    // and 45 alone 8.
    const Case cases[] = {{{}, 0}, {{0, 1}, 3}, {{2, 5}, 36}, {{0, 1, 2, 3, 4, 5}, 63}, {{3}, 8}};
    AlbumEntryDialog* entry = Entry();
    int n = 0;
    for (const Case& c : cases) {
        // A new name per case keeps the Save from being refused as a duplicate, and the nth case
        // can then be read back from slot n.
        const std::string name = "Album " + std::to_string(++n);
        AlbumLinesSet(*entry, Values(name, "Artist"));
        for (int item : c.items) {
            const ui::Point at = entry->MediaBoxes()->ItemOrigin(item);
            ClickOn(*entry->MediaBoxes(), at.x + 2, at.y);
        }
        Pump();
        EXPECT_EQ(AlbumLines(*entry).media, c.media) << name;
        Key(keys::Alt('S'));
        Pump();
        EXPECT_EQ(AlbumAt(RecordNumber(n)).media, c.media) << name;
        EXPECT_EQ(entry->MediaBoxes()->value, 0) << name << ": unticked after Save";
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumEntryTest, SaveWithoutNameOrArtistSaysWhatIsMissing) {
    struct Case {
        const char* name;
        const char* artist;
        int focusedLine;  // the empty field asked first (they are asked last to first)
    };
    const Case cases[] = {{"", "Pink Floyd", 0}, {"Wall, The", "", 1}, {"", "", 1}};
    AlbumEntryDialog* entry = Entry();
    for (const Case& c : cases) {
        AlbumFormData values = Values(c.name, c.artist);
        values.label.Assign("Harvest");
        AlbumLinesSet(*entry, values);
        // The focus starts on the label, which is neither of the two required lines, so finding it
        // on one of them afterwards proves that the refused Save moved it.
        InputLines(*entry)[2]->Focus();
        boxes.clear();
        Key(keys::Alt('S'));
        BoxAnswer();
        Pump();
        EXPECT_EQ(boxes,
                  (std::vector<std::string>{"Incomplete Entry / Album and Artist Info Needed"}))
            << c.name << "/" << c.artist;
        EXPECT_EQ(FocusedControl(), InputLines(*entry)[size_t(c.focusedLine)]);
        EXPECT_EQ(AlbumLines(*entry), values) << "the fields keep their values";
    }
    EXPECT_EQ(AlbumCount(), 0);
    // Unlike boxes, the tones are not reset per case: one for each of the three refusals.
    EXPECT_EQ(Tones(), 3u);
}

TEST_F(AlbumEntryTest, ABadReleaseDateIsEmptiedAndNothingIsStored) {
    AlbumEntryDialog* entry = Entry();
    AlbumFormData values = Values("Wall, The", "Pink Floyd");
    values.releaseDate.Assign("Jan 79");
    AlbumLinesSet(*entry, values);
    Key(keys::Alt('S'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Invalid Date"}));
    EXPECT_EQ(AlbumCount(), 0);
    EXPECT_EQ(FocusedControl(), entry->DateLine());
    // Only the date may have been emptied; the name and artist must still be what was entered.
    values.releaseDate.Assign("");
    EXPECT_EQ(AlbumLines(*entry), values);
    // Digits and slashes in any order pass; "-" becomes "/".
    values.releaseDate.Assign("1-2-93");
    AlbumLinesSet(*entry, values);
    Key(keys::Alt('S'));
    Pump();
    // Slot 1 is free for this album because the refused Save before it took no slot.
    EXPECT_EQ(AlbumAt(1).releaseDate.Text(), "1/2/93");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AlbumEntryTest, AnAlbumStoredOncePerArtist) {
    AlbumEntryDialog* entry = Entry();
    AlbumLinesSet(*entry, Values("Abbey Road", "Beatles, The"));
    Key(keys::Alt('S'));
    Pump();
    ASSERT_EQ(AlbumCount(), 1);
    // Case and trailing spaces make no difference to the key.
    AlbumFormData again = Values("ABBEY ROAD ", "beatles, the");
    // The label differs from the stored album's, so a Save that overwrote the record instead of
    // refusing it would show in the comparison of slot 1 below.
    again.label.Assign("Apple");
    AlbumLinesSet(*entry, again);
    Key(keys::Alt('S'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Information already exists!"}));
    EXPECT_EQ(AlbumCount(), 1);
    EXPECT_EQ(AlbumAt(1), MakeAlbum("Abbey Road", "Beatles, The"));
    EXPECT_EQ(AlbumLines(*entry), AlbumFormData()) << "emptied as after a Save";
    EXPECT_EQ(FocusedControl(), entry->NameLine());
    // The same name by another artist is another album.
    AlbumLinesSet(*entry, Values("Abbey Road", "George Benson"));
    Key(keys::Alt('S'));
    Pump();
    EXPECT_EQ(AlbumCount(), 2);
    EXPECT_EQ(boxes.size(), 1u);
    ExpectSound("after the duplicate");
}

TEST_F(AlbumEntryTest, AFailingDiskStoresNothingAndKeepsTheFields) {
    AlbumEntryDialog* entry = Entry();
    AlbumFormData values = Values("Wall, The", "Pink Floyd");
    values.media = mediaCd;
    AlbumLinesSet(*entry, values);
    {
        // Every write from the first one on fails while this scope lasts. Pump has to be inside
        // it, since the keys are only queued until then, and the checks after it read the tables
        // with the disk working again.
        FaultInjector faults;
        faults.FailFrom(FileCall::write, 1, ENOSPC);
        Key(keys::Alt('S'));
        BoxAnswer();
        Pump();
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to update Album database!"}));
    EXPECT_EQ(AlbumLines(*entry), values);
    EXPECT_EQ(AlbumCount(), 0);
    ExpectSound("after the failed Save");
    // Once the disk works the same values are stored.
    Key(keys::Alt('S'));
    Pump();
    EXPECT_EQ(AlbumCount(), 1);
}

TEST_F(AlbumEntryTest, FastAddStoresTitlesOnTheAlbumShownBeforeItIsSaved) {
    AlbumEntryDialog* entry = Entry();
    Type("The Wall");
    Key(keys::tab);
    Type("Pink Floyd");
    Key(keys::Alt('F'));
    ExpectFastAddOpen(true, "after Alt+F");
    Type("The End");
    Key(keys::enter);
    // Looks at Fast Add between two titles, while it is still open: the first song is stored at
    // that moment and not only when the window closes.
    h->Step([this] {
        auto* fast = dynamic_cast<FastAddDialog*>(h->app->ModalTop());
        ASSERT_NE(fast, nullptr);
        EXPECT_EQ(fast->SongLine()->Text(), "") << "emptied for the next title";
        EXPECT_EQ(fast->Current(), fast->SongLine());
        EXPECT_EQ(Songs(),
                  (std::vector<SongRecord>{MakeSong("End, The", "Pink Floyd", "Wall, The")}));
    });
    Type("the end");  // the same title after the rule, in another case
    Key(keys::enter);
    BoxAnswer();
    // This Enter meets an empty line only because the refused duplicate was emptied as well;
    // otherwise it would bring up a second box and the count of boxes below would be wrong.
    Key(keys::enter);  // an empty line only beeps
    ExpectFastAddOpen(true, "after Enter on the empty line");
    Type("Mother");
    Key(keys::enter);
    Key(keys::esc);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Information already exists!"}));
    EXPECT_EQ(Tones(), 2u) << "one for the duplicate, one for the empty line";
    EXPECT_EQ(Songs(), (std::vector<SongRecord>{MakeSong("End, The", "Pink Floyd", "Wall, The"),
                                                MakeSong("Mother", "Pink Floyd", "Wall, The")}));
    // The album window is active again and unchanged; the album itself is
    // not stored.
    EXPECT_EQ(h->Desktop().Windows().front(), entry);
    // Opening Fast Add left the article rule's result in the name line, so the window shows "Wall,
    // The" and not the typed "The Wall".
    EXPECT_EQ(AlbumLines(*entry), Values("Wall, The", "Pink Floyd"));
    EXPECT_EQ(AlbumCount(), 0);
    ExpectSound("after Fast Add");
}

TEST_F(AlbumEntryTest, FastAddKeepsTheValuesItCopiedWhenItOpened) {
    AlbumEntryDialog* entry = Entry();
    AlbumLinesSet(*entry, Values("Animals", "Pink Floyd"));
    Key(keys::Alt('F'));
    // Changes the album window's lines behind the open Fast Add. Both the labels on the screen and
    // the song stored afterwards must still name Animals by Pink Floyd. Capturing by reference is
    // fine here, as Pump plays the step before the test returns.
    h->Step([&] {
        AlbumLinesSet(*entry, Values("Meddle", "Someone Else"));
        EXPECT_TRUE(h->Shows("Album: Animals")) << h->Screen();
        EXPECT_TRUE(h->Shows("Group: Pink Floyd")) << h->Screen();
    });
    Type("Dogs");
    Key(keys::enter);
    Key(keys::esc);
    Pump();
    EXPECT_EQ(Songs(), (std::vector<SongRecord>{MakeSong("Dogs", "Pink Floyd", "Animals")}));
}

TEST_F(AlbumEntryTest, FastAddNeedsANameAnArtistAndAGoodDate) {
    struct Case {
        const char* name;
        const char* artist;
        const char* date;
        const char* message;
    };
    // The last case has both names, so only the date can stop it: "79.11" contains a period, which
    // is neither a digit, a slash nor a dash.
    const Case cases[] = {
        {"Wall, The", "", "", "Incomplete Entry / Album and Artist Info Needed"},
        {"", "Pink Floyd", "", "Incomplete Entry / Album and Artist Info Needed"},
        {"Wall, The", "Pink Floyd", "79.11", "Invalid Date"},
    };
    AlbumEntryDialog* entry = Entry();
    for (const Case& c : cases) {
        AlbumFormData values = Values(c.name, c.artist);
        values.releaseDate.Assign(c.date);
        AlbumLinesSet(*entry, values);
        boxes.clear();
        Key(keys::Alt('F'));
        BoxAnswer();
        // Queued behind the answer to the box, so it checks that no Fast Add follows once the
        // message has been closed.
        ExpectFastAddOpen(false, c.message);
        Pump();
        EXPECT_EQ(boxes, (std::vector<std::string>{c.message}));
        EXPECT_TRUE(h->app->ModalTop() == nullptr);
    }
    EXPECT_TRUE(SongsInUse().empty());
}

TEST_F(AlbumEntryTest, FastAddEndsByCloseEscOrItsCloseIconAndEnterOnCloseCloses) {
    AlbumEntryDialog* entry = Entry();
    AlbumLinesSet(*entry, Values("Animals", "Pink Floyd"));
    // Each way of ending it, with a title typed that must not be stored.
    const std::vector<std::function<void()>> ends = {
        [&] { Key(keys::esc); },
        [&] { Key(keys::Alt('C')); },
        [&] {
            Key(keys::tab);  // to the Close button
            Key(keys::enter);
        },
        [&] {
            // The window does not exist until the queued Alt+F is played, so its position can only
            // be asked for in a step. ToGlobal turns the point in the window's top row into the
            // screen position that Click takes.
            h->Step([&] {
                auto* fast = dynamic_cast<FastAddDialog*>(h->app->ModalTop());
                ASSERT_NE(fast, nullptr);
                const ui::Point icon = fast->ToGlobal({3, 0});
                h->Click(icon.x, icon.y);
            });
        },
    };
    // All four ways run on one album window in turn, so each round also shows that the ending
    // before it left Fast Add able to open again. The checks after the loop cover the titles typed
    // in all rounds.
    for (size_t i = 0; i < ends.size(); ++i) {
        Key(keys::Alt('F'));
        Type("Pigs");
        ends[i]();
        Pump();
        EXPECT_EQ(h->app->ModalTop(), nullptr) << "way " << i;
        EXPECT_EQ(h->Desktop().Windows().front(), entry) << "way " << i;
    }
    EXPECT_TRUE(SongsInUse().empty());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumEntryTest, FastAddOnAFailingDiskKeepsTheTitle) {
    AlbumEntryDialog* entry = Entry();
    AlbumLinesSet(*entry, Values("Animals", "Pink Floyd"));
    Key(keys::Alt('F'));
    Type("Sheep");
    // The fault begins after Fast Add is open and the title typed, so only the storing meets it.
    // The injector is held by the fixture because one step creates it and another removes it, and
    // a local of either lambda would be gone too early.
    h->Step([this] {
        faultScope = std::make_unique<FaultInjector>();
        faultScope->FailFrom(FileCall::write, 1, EIO);
    });
    Key(keys::enter);
    BoxAnswer();
    h->Step([this] {
        // Removed before SongsInUse is read and before the second Enter, which must find the disk
        // working and store the title still in the line.
        faultScope.reset();
        auto* fast = dynamic_cast<FastAddDialog*>(h->app->ModalTop());
        ASSERT_NE(fast, nullptr);
        EXPECT_EQ(fast->SongLine()->Text(), "Sheep");
        EXPECT_TRUE(SongsInUse().empty());
    });
    Key(keys::enter);  // stored once the disk works
    Key(keys::esc);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to update database!"}));
    EXPECT_EQ(Songs(), (std::vector<SongRecord>{MakeSong("Sheep", "Pink Floyd", "Animals")}));
    ExpectSound("after the failed Fast Add");
}

}  // namespace
