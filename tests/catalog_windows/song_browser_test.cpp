// Finding songs and walking, editing and removing them in Song Found.
#include <gtest/gtest.h>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/hand_over.h"
#include "catalog/windows/article_input_line.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/find_song_dialog.h"
#include "catalog/windows/song_found_dialog.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "tests/catalog_windows/support/song_window_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "ui/input_line.h"

namespace {

class SongBrowserTest : public SongWindowTest {
  protected:
    void SetUp() override {
        SongWindowTest::SetUp();
        // Names: Angie, Help, Wild Horses, Yesterday.
        // Artists: Beatles, The (1, 3), Rolling Stones (2, 4).
        // Albums: Goats Head Soup (2), Help! (1, 3), Sticky Fingers (4).
        yesterday = Add("Yesterday", "Beatles, The", "Help!");
        angie = Add("Angie", "Rolling Stones", "Goats Head Soup");
        help = Add("Help", "Beatles, The", "Help!");
        wild = Add("Wild Horses", "Rolling Stones", "Sticky Fingers");
    }

    // Opens Find Song, fills its lines and presses Find.
    FindSongDialog* FindWith(const char* name, const char* artist, const char* album) {
        FindSongDialog* find = FindSongOpen(h->Desktop());
        Pump();
        LinesSet(*find, {name, artist, album});
        Key(keys::Alt('F'));
        return find;
    }
    static void LinesSet(ui::Group& window, std::vector<const char*> values) {
        auto lines = InputLines(window);
        for (size_t i = 0; i < values.size(); ++i) lines[i]->TextSet(values[i]);
    }
    SongFoundDialog* Browser() {
        auto found = WindowsOf<SongFoundDialog>();
        return found.empty() ? nullptr : found.front();
    }
    SongFoundDialog* Found(const char* name) {
        FindWith(name, "", "");
        Pump();
        SongFoundDialog* b = Browser();
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    std::string ShownName(SongFoundDialog* b) { return Lines(*b).name.Text(); }
    void Press(uint16_t key) {
        Key(key);
        Pump();
    }

    RecordNumber yesterday = 0, angie = 0, help = 0, wild = 0;
};

TEST_F(SongBrowserTest, FindChoosesTheIndexOfTheFirstFieldFilledIn) {
    struct Case {
        const char* name;
        const char* artist;
        const char* album;
        int keyNumber;
        const char* shown;
    };
    const Case cases[] = {
        {"yes", "", "", 1, "Yesterday"},       // a beginning of a name
        {"h", "", "help!", 1, "Help"},         // name and album together
        {"", "rolling", "", 2, "Angie"},       // first of the artist's songs
        {"", "", "sticky", 3, "Wild Horses"},  // album only
        {"", "rolling", "help!", 2, "Angie"},  // artist before album
    };
    for (const Case& c : cases) {
        FindWith(c.name, c.artist, c.album);
        Pump();
        EXPECT_TRUE(WindowsOf<FindSongDialog>().empty()) << c.name << ": Find closes";
        SongFoundDialog* b = Browser();
        ASSERT_NE(b, nullptr) << c.name << c.artist << c.album;
        EXPECT_EQ(ShownName(b), c.shown) << c.name << c.artist << c.album;
        EXPECT_EQ(b->position.keyNumber, c.keyNumber);
        EXPECT_EQ(SongHandOver.keyNumber, c.keyNumber);
        EXPECT_EQ(SongHandOver.name.Text(), c.name);
        EXPECT_EQ(SongHandOver.album.Text(), c.album);
        b->CloseNow();
        Pump();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SongBrowserTest, FindAndEditTakeTheirLinesAfterTheArticleRuleFromTheLineToo) {
    const RecordNumber light = Add("Light, The", "Rolling Stones", "Wonder");
    // Alt+F with the focus still on the Name line: 'the light' is searched as
    // 'LIGHT, THE', not 'THE LIGHT' (which would reach Wild Horses).
    FindSongDialog* find = FindSongOpen(h->Desktop());
    Pump();
    ASSERT_EQ(FocusedControl(), find->NameLine());
    Type("the light");
    Key(keys::Alt('F'));
    Pump();
    SongFoundDialog* b = Browser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ShownName(b), "Light, The");
    EXPECT_EQ(SongHandOver.name.Text(), "light, the");
    EXPECT_EQ(b->position.recordNumber, light);

    // Alt+E with the focus on the Artist line stores the moved artist...
    ui::InputLine* artist = InputLines(*b)[1];
    artist->Focus();
    artist->TextSet("The Stones");
    Press(keys::Alt('E'));
    EXPECT_EQ(Stored(light), MakeSong("Light, The", "Stones, The", "Wonder"));
    EXPECT_EQ(Lines(*b).artist.Text(), "Stones, The");
    // ...and typing the stored value in its other form is no change.
    artist->TextSet("The Stones");
    Key(keys::Alt('E'));
    BoxExpect("No changes made to current record", keys::esc);
    Pump();
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SongBrowserTest, FindWithNothingAtOrAfterTheValueKeepsTheWindowOpen) {
    FindSongDialog* find = FindWith("zzz", "", "");
    BoxExpect("No match found", keys::esc);
    Pump();
    EXPECT_EQ(WindowsOf<FindSongDialog>().size(), 1u);
    EXPECT_EQ(Lines(*find).name.Text(), "zzz");
    EXPECT_EQ(Browser(), nullptr);
    EXPECT_EQ(Tones(), 1u);
}

TEST_F(SongBrowserTest, FindWithEveryFieldEmptyKeepsThePreviousIndex) {
    // A new window has no previous index.
    FindSongDialog* find = FindWith("", "", "");
    BoxExpect("No match found", keys::esc);
    Pump();
    ASSERT_EQ(Browser(), nullptr);

    // After a failed search by artist, an empty search walks the artist index.
    LinesSet(*find, {"", "zzz", ""});
    Key(keys::Alt('F'));
    BoxExpect("No match found", keys::esc);
    Pump();
    ASSERT_EQ(Browser(), nullptr);
    LinesSet(*find, {"", "", ""});
    Key(keys::Alt('F'));
    Pump();
    SongFoundDialog* b = Browser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->position.keyNumber, 2);
    EXPECT_EQ(ShownName(b), "Yesterday");
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(SongBrowserTest, NextAndPrevRunOffTheEndsAndComeBackFromTheOtherEnd) {
    SongFoundDialog* b = Found("wild");
    ASSERT_EQ(ShownName(b), "Wild Horses");
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(b), "Yesterday");
    Key(keys::Alt('N'));
    BoxExpect("End of Search", keys::esc);
    Pump();
    EXPECT_EQ(ShownName(b), "Yesterday");
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(b), "Angie");
    Key(keys::Alt('P'));
    BoxExpect("End of Search", keys::esc);
    Pump();
    EXPECT_EQ(ShownName(b), "Angie");
    EXPECT_TRUE(b->directionForward) << "changes only on successful steps";
    Press(keys::Alt('P'));
    EXPECT_EQ(ShownName(b), "Yesterday");
    EXPECT_FALSE(b->directionForward);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Tones(), 2u);
}

TEST_F(SongBrowserTest, EveryBrowserWalksFromItsOwnSong) {
    SongFoundDialog* first = Found("angie");
    SongFoundDialog* second = Found("angie");
    ASSERT_NE(first, second);
    Press(keys::Alt('N'));
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(second), "Wild Horses");
    // A walk of the whole index elsewhere (a report) moves the engine's position.
    RecordNumber n = 0;
    KeyString k;
    KeySearch(SongTable, 1, n, k);
    while (DbStatus.ok) KeyNext(SongTable, 1, n, k);

    h->Desktop().WindowSelect(first);
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(first), "Help");
    EXPECT_EQ(ShownName(second), "Wild Horses");
}

TEST_F(SongBrowserTest, RemoveMovesToTheNeighbourInTheDirectionOfTheLastStep) {
    SongFoundDialog* b = Found("help");
    Key(keys::Alt('R'));
    BoxExpect("Remove this record?", keys::Alt('Y'));
    Pump();
    EXPECT_EQ(Count(), 3);
    EXPECT_EQ(ShownName(b), "Wild Horses");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(k).size(), 3u);

    Press(keys::Alt('P'));
    ASSERT_EQ(ShownName(b), "Angie");
    Key(keys::Alt('R'));
    BoxExpect("Remove this record?", keys::Alt('Y'));
    Pump();
    // Nothing before Angie: the removed song is shown again, and is left alone.
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(ShownName(b), "Angie");
    EXPECT_NE(b->keptRecord.status, 0);
    Key(keys::Alt('R'));
    BoxExpect("Remove this record?", keys::Alt('Y'));
    Pump();
    EXPECT_EQ(Count(), 2);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(k).size(), 2u);

    // Answering No removes nothing.
    Press(keys::Alt('N'));
    ASSERT_EQ(ShownName(b), "Wild Horses");
    Key(keys::Alt('R'));
    BoxExpect("Remove this record?", keys::esc);
    Pump();
    EXPECT_EQ(Count(), 2);
}

TEST_F(SongBrowserTest, EditOfTheArtistKeepsTheSongsNumberAndItsOtherEntries) {
    SongFoundDialog* b = Found("angie");
    const auto names = Entries(1);
    const auto albums = Entries(3);

    InputLines(*b)[1]->TextSet("Stones");
    Press(keys::Alt('E'));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Stored(angie), MakeSong("Angie", "Stones", "Goats Head Soup"));
    EXPECT_EQ(b->position.recordNumber, angie);
    EXPECT_EQ(Entries(1), names);
    EXPECT_EQ(Entries(3), albums);
    EXPECT_EQ(Entries(2).back(), (KeyEntry{angie, SongKey(Stored(angie), 2)}));

    // The kept copy follows the stored song: nothing typed is no change...
    Key(keys::Alt('E'));
    BoxExpect("No changes made to current record", keys::esc);
    Pump();
    // ...and a change of case alone is a change.
    InputLines(*b)[1]->TextSet("STONES");
    Press(keys::Alt('E'));
    EXPECT_EQ(Stored(angie).artist.Text(), "STONES");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Count(), 4);
}

TEST_F(SongBrowserTest, AnEditAfterTheEndOfSearchKeepsTheWalkOutsideTheIndex) {
    // Browsing names: an Edit of the artist leaves the name index alone, so
    // after "End of Search" Next still starts at the first song.
    SongFoundDialog* b = Found("yes");
    Key(keys::Alt('N'));
    BoxExpect("End of Search", keys::esc);
    Pump();
    InputLines(*b)[1]->TextSet("Beatles");
    Press(keys::Alt('E'));
    ASSERT_EQ(Stored(yesterday).artist.Text(), "Beatles");
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(b), "Angie");

    // An Edit that moves the song in the index walks on from its new place.
    Key(keys::Alt('N'));
    Pump();
    ASSERT_EQ(ShownName(b), "Help");
    InputLines(*b)[0]->TextSet("Xylophone");
    Press(keys::Alt('E'));
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(b), "Yesterday");
    Press(keys::Alt('P'));
    Press(keys::Alt('P'));
    EXPECT_EQ(ShownName(b), "Wild Horses");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(SongBrowserTest, EditWithAnEmptyFieldSaysSoAndChangesNothing) {
    SongFoundDialog* b = Found("angie");
    const auto before2 = Entries(2);
    LinesSet(*b, {"Angie", "Stones", ""});
    Key(keys::Alt('E'));
    BoxExpect("Incomplete Entry", keys::esc, "Please Enter All Information");
    Pump();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(FocusedControl(), InputLines(*b)[2]);
    EXPECT_EQ(Stored(angie), MakeSong("Angie", "Rolling Stones", "Goats Head Soup"));
    EXPECT_EQ(Entries(2), before2);
}

TEST_F(SongBrowserTest, EditCollidingWithAnotherSongChangesNothing) {
    SongFoundDialog* b = Found("help");
    const auto before1 = Entries(1), before2 = Entries(2), before3 = Entries(3);
    const SongRecord kept = Stored(help);
    LinesSet(*b, {"yesterday", "Someone", "Help!"});
    Key(keys::Alt('E'));
    BoxExpect("Information already exists!", keys::esc);
    Pump();
    EXPECT_EQ(Stored(help), kept);
    EXPECT_EQ(Entries(1), before1);
    EXPECT_EQ(Entries(2), before2);
    EXPECT_EQ(Entries(3), before3);
    // The next step walks from the song shown.
    LinesSet(*b, {"Help", "Beatles, The", "Help!"});
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(b), "Wild Horses");
}

TEST_F(SongBrowserTest, AFailingDiskChangesNothingAndSaysSo) {
    SongFoundDialog* b = Found("help");
    const SongRecord kept = Stored(help);
    const auto before1 = Entries(1), before2 = Entries(2), before3 = Entries(3);
    InputLines(*b)[0]->TextSet("Help Me");
    {
        FaultInjector faults;
        faults.FailFrom(FileCall::write, 1, EIO);
        Key(keys::Alt('E'));
        BoxExpect("Unable to update database!", keys::esc);
        Key(keys::Alt('R'));
        BoxExpect("Remove this record?", keys::Alt('Y'));
        BoxExpect("Unable to update database!", keys::esc);
        Pump();
    }
    EXPECT_EQ(boxes.size(), 3u);
    EXPECT_EQ(Stored(help), kept);
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(Entries(1), before1);
    EXPECT_EQ(Entries(2), before2);
    EXPECT_EQ(Entries(3), before3);
    // The browser still holds its song and changes it once the disk works.
    Press(keys::Alt('E'));
    EXPECT_EQ(Stored(help).name.Text(), "Help Me");
    EXPECT_EQ(boxes.size(), 3u);
}

// A song the disk will not give is said so, with the tone, and never shown
// as a blank song stored there: the browser stands on no song, and Remove
// leaves every song alone.
TEST_F(SongBrowserTest, ASongThatCannotBeReadIsSaidSoAndNeverShownAsABlankSong) {
    for (uint16_t step : {keys::Alt('N'), keys::Alt('P')}) {
        SongFoundDialog* b = Found("help");
        ASSERT_NE(b, nullptr);
        const size_t tones = Tones();
        {
            FaultInjector faults;
            faults.FailFrom(FileCall::read, 1, EIO);
            Key(step);
            BoxExpect("Unable to read Song database!", keys::esc);
            Pump();
            ASSERT_TRUE(faults.Fired());
        }
        EXPECT_GT(Tones(), tones);
        EXPECT_NE(b->keptRecord.status, 0);
        Key(keys::Alt('R'));
        BoxExpect("Remove this record?", keys::Alt('Y'));
        Pump();
        EXPECT_EQ(Count(), 4);
        b->CloseNow();
        Pump();
    }
}

TEST_F(SongBrowserTest, EscClosesTheBrowserAndCancelToo) {
    for (uint16_t key : {uint16_t(keys::esc), keys::Alt('C')}) {
        Found("angie");
        ASSERT_NE(Browser(), nullptr);
        Press(key);
        EXPECT_EQ(Browser(), nullptr);
    }
    EXPECT_EQ(Count(), 4);
}

TEST_F(SongBrowserTest, ASongChangedInAnotherBrowserIsShownAsStoredAndLeftAlone) {
    SongFoundDialog* first = Found("yes");
    SongFoundDialog* second = Found("yes");
    InputLines(*second)[1]->TextSet("Beatles");
    Press(keys::Alt('E'));
    ASSERT_EQ(Stored(yesterday).artist.Text(), "Beatles");

    h->Desktop().WindowSelect(first);
    Pump();
    InputLines(*first)[2]->TextSet("Another Album");
    Press(keys::Alt('E'));
    EXPECT_EQ(Stored(yesterday), MakeSong("Yesterday", "Beatles", "Help!"));
    EXPECT_EQ(Lines(*first), SongFormData::Of(Stored(yesterday)));

    // Removed meanwhile in the second browser: the first removes nothing else.
    h->Desktop().WindowSelect(second);
    Key(keys::Alt('R'));
    BoxExpect("Remove this record?", keys::Alt('Y'));
    Pump();
    ASSERT_EQ(Count(), 3);
    RecordNumber reused = Add("New Song", "New Artist", "New Album");
    ASSERT_EQ(reused, yesterday) << "the freed slot is taken by a new song";
    h->Desktop().WindowSelect(first);
    Key(keys::Alt('R'));
    BoxExpect("Remove this record?", keys::Alt('Y'));
    Pump();
    EXPECT_EQ(Count(), 4);
    EXPECT_EQ(Stored(reused), MakeSong("New Song", "New Artist", "New Album"));
    EXPECT_EQ(ShownName(first), "New Song");
    EXPECT_EQ(boxes.size(), 2u);
    // The browser now stands on the song it shows: Next and Prev walk on from
    // New Song, not from where Yesterday was.
    Press(keys::Alt('N'));
    EXPECT_EQ(ShownName(first), "Wild Horses");
    Press(keys::Alt('P'));
    EXPECT_EQ(ShownName(first), "New Song");
}

TEST_F(SongBrowserTest, ABrowserOpensEmptyAndIsFilledByItsStartBroadcast) {
    auto* b = h->Desktop().Insert(std::make_unique<SongFoundDialog>());
    Pump();
    EXPECT_EQ(Lines(*b), SongFormData());
    SongHandOver.name.Assign("w");
    SongHandOver.artist.Assign("");
    SongHandOver.album.Assign("");
    SongHandOver.keyNumber = 1;
    SongHandOver.recordNumber = wild;
    ui::Group::MessageSend(b, ui::EventKind::broadcast, cmBrowserStart);
    Pump();
    EXPECT_EQ(Lines(*b), SongFormData::Of(Stored(wild)));
    EXPECT_EQ(b->position.recordNumber, wild);
    EXPECT_TRUE(b->directionForward);
}

TEST_F(SongBrowserTest, DetailHandsTheShownAlbumToTheAlbumWindow) {
    for (const char* artist : {"", "rolling"}) {
        FindWith(artist[0] ? "" : "yes", artist, "");
        Pump();
        SongFoundDialog* b = Browser();
        ASSERT_NE(b, nullptr);
        const SongFormData shown = Lines(*b);
        InputLines(*b)[2]->TextSet("typed but not stored");
        AlbumHandOver = AlbumHandOverRecord();
        const int before = albumInfoBroadcasts;
        Press(keys::Alt('D'));
        EXPECT_EQ(albumInfoBroadcasts, before + 1);
        EXPECT_EQ(AlbumHandOver.albumName.Text(), shown.album.Text());
        EXPECT_EQ(AlbumHandOver.artist.Text(), shown.artist.Text());
        // Looked up by album name and artist, whatever index the browser walks.
        EXPECT_EQ(AlbumHandOver.keyNumber, 1);
        EXPECT_EQ(AlbumHandOver.recordNumber, 0);
        EXPECT_EQ(AlbumHandOver.searchMode, 0);
        b->CloseNow();
        Pump();
    }
}

}  // namespace
