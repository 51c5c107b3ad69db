// Finding albums and walking, deleting and opening them in Album
// Information, from Find Album and from the Detail of a song.
#include <gtest/gtest.h>

#include <functional>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/hand_over.h"
#include "catalog/windows/album_entry_dialog.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/find_album_dialog.h"
#include "catalog/windows/find_song_dialog.h"
#include "catalog/windows/song_found_dialog.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "tests/catalog_windows/support/album_window_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "ui/input_line.h"

namespace {

class AlbumBrowserTest : public AlbumWindowTest {
  protected:
    void SetUp() override {
        AlbumWindowTest::SetUp();
        // Names: Abbey Road, Animals, Help!, Wall, The.
        // Artists: Beatles, The (1, 4), Pink Floyd (2, 3).
        abbey = AlbumAdd("Abbey Road", "Beatles, The", "Apple");
        wall = AlbumAdd("Wall, The", "Pink Floyd", "Harvest");
        animals = AlbumAdd("Animals", "Pink Floyd", "Harvest");
        help = AlbumAdd("Help!", "Beatles, The", "Parlophone");
        // In song-index-3 order: Abbey Road (come, cocker, octopus),
        // Animals (dogs), Help! (helpSong).
        come = Add("Come Together", "Beatles, The", "Abbey Road");
        cocker = Add("Something", "Joe Cocker", "Abbey Road");
        octopus = Add("Octopus's Garden", "Beatles, The", "Abbey Road");
        dogs = Add("Dogs", "Pink Floyd", "Animals");
        helpSong = Add("Help", "Beatles, The", "Help!");
    }

    // Opens Find Album, fills its lines and presses Find.
    FindAlbumDialog* FindWith(const char* album, const char* artist) {
        FindAlbumDialog* find = FindAlbumOpen(h->Desktop());
        Pump();
        auto lines = InputLines(*find);
        lines[0]->TextSet(album);
        lines[1]->TextSet(artist);
        Key(keys::Alt('F'));
        return find;
    }
    AlbumInfoDialog* Info() {
        auto found = WindowsOf<AlbumInfoDialog>();
        return found.empty() ? nullptr : found.front();
    }
    AlbumInfoDialog* Found(const char* album, const char* artist = "") {
        FindWith(album, artist);
        Pump();
        AlbumInfoDialog* info = Info();
        EXPECT_NE(info, nullptr) << album << "/" << artist;
        return info;
    }
    std::string Shown(AlbumInfoDialog* info) { return AlbumLines(*info).albumName.Text(); }
    void Press(uint16_t key) {
        Key(key);
        Pump();
    }
    // Opens a Song Found browser with Find Song on the line `field` (0 name,
    // 1 artist, 2 album) and presses Next `steps` times.
    SongFoundDialog* SongBrowser(int field, const char* text, int steps = 0) {
        FindSongDialog* find = FindSongOpen(h->Desktop());
        Pump();
        InputLines(*find)[size_t(field)]->TextSet(text);
        Key(keys::Alt('F'));
        for (int i = 0; i < steps; ++i) Key(keys::Alt('N'));
        Pump();
        auto browsers = WindowsOf<SongFoundDialog>();
        EXPECT_FALSE(browsers.empty()) << text;
        return browsers.empty() ? nullptr : browsers.front();
    }

    RecordNumber abbey = 0, wall = 0, animals = 0, help = 0;
    RecordNumber come = 0, cocker = 0, octopus = 0, dogs = 0, helpSong = 0;
};

TEST_F(AlbumBrowserTest, FindByNameOrByArtistAloneOpensTheAlbumFound) {
    struct Case {
        const char* album;
        const char* artist;
        int keyNumber;
        const char* shown;
    };
    const Case cases[] = {
        {"wall", "", 1, "Wall, The"},                // at or after 'WALL' and spaces
        {"the wall", "", 1, "Wall, The"},            // after the article rule
        {"b", "", 1, "Help!"},                       // the next name after the value
        {"abbey road", "beatles", 1, "Abbey Road"},  // name and artist together
        {"", "pink", 2, "Wall, The"},                // the artist's first album in its index
        {"", "beatles, the", 2, "Abbey Road"},
    };
    for (const Case& c : cases) {
        const int before = albumInfoOpened;
        AlbumInfoDialog* info = Found(c.album, c.artist);
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(WindowsOf<FindAlbumDialog>().empty()) << c.album << ": Find closes";
        EXPECT_EQ(albumInfoOpened, before + 1);
        EXPECT_EQ(Shown(info), c.shown) << c.album << "/" << c.artist;
        EXPECT_EQ(info->position.keyNumber, c.keyNumber);
        EXPECT_TRUE(info->albumFound);
        EXPECT_EQ(AlbumHandOver.keyNumber, c.keyNumber);
        EXPECT_EQ(AlbumHandOver.searchMode, 1);
        // Every detail is shown as stored.
        EXPECT_EQ(AlbumLines(*info), AlbumFormData::Of(AlbumAt(info->position.recordNumber)));
        EXPECT_EQ(info->keptRecord, AlbumAt(info->position.recordNumber));
    }
    EXPECT_EQ(WindowsOf<AlbumInfoDialog>().size(), 1u) << "each opening closed the one open";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumBrowserTest, FindWithNothingAtOrAfterTheValueKeepsTheWindowOpen) {
    // A new window with both lines empty has no index to search.
    FindAlbumDialog* find = FindWith("", "");
    BoxAnswer();
    Pump();
    FindWith("zzz", "");
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"No match found", "No match found"}));
    EXPECT_EQ(WindowsOf<FindAlbumDialog>(), (std::vector<FindAlbumDialog*>{find}));
    EXPECT_EQ(Info(), nullptr);
    EXPECT_EQ(Tones(), 2u);
    // After a search by name, both lines empty search the name index again.
    FindWith("", "");
    Pump();
    ASSERT_NE(Info(), nullptr);
    EXPECT_EQ(Shown(Info()), "Abbey Road");
}

TEST_F(AlbumBrowserTest, NextAndPrevRunOffTheEndsAndComeBackFromTheOtherEnd) {
    AlbumInfoDialog* info = Found("abbey");
    Key(keys::Alt('P'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(Shown(info), "Abbey Road");
    Press(keys::Alt('P'));
    EXPECT_EQ(Shown(info), "Wall, The") << "from outside the index Prev starts at the last";
    EXPECT_FALSE(info->directionForward);
    Key(keys::Alt('N'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(Shown(info), "Wall, The");
    EXPECT_FALSE(info->directionForward) << "changes only on successful steps";
    Press(keys::Alt('N'));
    EXPECT_EQ(Shown(info), "Abbey Road");
    Press(keys::Alt('N'));
    EXPECT_EQ(Shown(info), "Animals");
    EXPECT_TRUE(info->directionForward);
    EXPECT_EQ(boxes, (std::vector<std::string>{"End of Search", "End of Search"}));
    EXPECT_EQ(Tones(), 2u);
    // On the artist index the walk goes by artist.
    info = Found("", "beatles");
    Press(keys::Alt('N'));
    EXPECT_EQ(Shown(info), "Help!");
    Press(keys::Alt('N'));
    EXPECT_EQ(Shown(info), "Wall, The");
}

TEST_F(AlbumBrowserTest, TheWindowWalksFromItsOwnAlbumWhateverMovedTheEnginesPosition) {
    AlbumInfoDialog* info = Found("animals");
    // A walk of the whole index elsewhere (a report) moves the engine's position.
    RecordNumber n = 0;
    KeyString k;
    KeySearch(AlbumTable, 1, n, k);
    while (DbStatus.ok) KeyNext(AlbumTable, 1, n, k);
    Press(keys::Alt('N'));
    EXPECT_EQ(Shown(info), "Help!");
}

TEST_F(AlbumBrowserTest, DeleteRemovesTheAlbumAndKeepsItsSongs) {
    AlbumInfoDialog* info = Found("abbey");
    const auto songsBefore = SongsInUse();
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmNo);
    Pump();
    EXPECT_EQ(AlbumCount(), 4) << "No deletes nothing";

    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Delete this album information?",
                                               "Delete this album information?"}));
    EXPECT_EQ(AlbumCount(), 3);
    for (int k = 1; k <= 2; ++k)
        for (const KeyEntry& e : AlbumEntries(k)) EXPECT_NE(e.recordNumber, abbey);
    EXPECT_EQ(SongsInUse(), songsBefore);
    EXPECT_EQ(Shown(info), "Animals") << "the neighbour in the direction of the last step";
    ExpectSound("after the Delete");

    // After a Prev, the neighbour before; with none, the deleted album shows
    // again and a further Delete changes nothing.
    Press(keys::Alt('N'));
    ASSERT_EQ(Shown(info), "Help!");
    Press(keys::Alt('P'));
    ASSERT_EQ(Shown(info), "Animals");
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(AlbumCount(), 2);
    EXPECT_EQ(Shown(info), "Animals");
    EXPECT_NE(info->keptRecord.status, 0);
    // The shown values are no longer stored: "Album Does Not Exist".
    boxes.clear();
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Album Does Not Exist"}));
    EXPECT_EQ(AlbumCount(), 2);
    EXPECT_EQ(SongsInUse(), songsBefore);
    ExpectSound("after the Deletes");
}

TEST_F(AlbumBrowserTest, DeleteChecksTheShownNameAndRemovesTheAlbumTheWindowIsOn) {
    AlbumInfoDialog* info = Found("wall");
    auto lines = InputLines(*info);
    // Not stored under the name typed: nothing is deleted.
    lines[0]->TextSet("Meddle");
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Album Does Not Exist"}));
    EXPECT_EQ(AlbumCount(), 4);
    // Another stored album's name typed: the album the window is on goes,
    // with its own entries, and the other one stays.
    lines[0]->TextSet("Animals");
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(AlbumCount(), 3);
    EXPECT_EQ(AlbumAt(animals), MakeAlbum("Animals", "Pink Floyd", "Harvest"));
    EXPECT_NE(AlbumAt(wall).status, 0) << "Wall, The is deleted";
    ExpectSound("after deleting with another name typed");
}

TEST_F(AlbumBrowserTest, DeleteOnTheSlotOfADeletedAlbumSaysSoEvenWhenItsNameIsStoredAgain) {
    // The last album deleted: with no neighbour the window shows its slot.
    AlbumInfoDialog* info = Found("wall");
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    ASSERT_NE(info->keptRecord.status, 0);
    // The same album stored again, in another freed slot.
    AlbumRecord stored;
    ASSERT_TRUE(AlbumRemove(AlbumTable, help, AlbumAt(help), stored).Done());
    ASSERT_EQ(AlbumAdd("Wall, The", "Pink Floyd", "EMI"), help);
    boxes.clear();
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"This album not on file"}));
    EXPECT_EQ(AlbumAt(help), MakeAlbum("Wall, The", "Pink Floyd", "EMI"));
    EXPECT_EQ(AlbumCount(), 3);
}

TEST_F(AlbumBrowserTest, AnAlbumDeletedElsewhereIsShownAsStoredAndLeftAlone) {
    AlbumInfoDialog* info = Found("help");
    AlbumRecord stored;
    ASSERT_TRUE(AlbumRemove(AlbumTable, help, AlbumAt(help), stored).Done());
    const RecordNumber reused = AlbumAdd("Meddle", "Pink Floyd");
    ASSERT_EQ(reused, help) << "the freed slot is taken by a new album";
    // Typed so that the name check passes: the slot no longer holds the
    // album the window shows, so nothing is deleted.
    InputLines(*info)[0]->TextSet("Meddle");
    InputLines(*info)[1]->TextSet("Pink Floyd");
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(AlbumAt(reused), MakeAlbum("Meddle", "Pink Floyd"));
    EXPECT_EQ(Shown(info), "Meddle") << "shown as stored now";
    EXPECT_EQ(AlbumCount(), 4);
    // The window now stands on the album it shows: Next and Prev walk on
    // from Meddle, not from where Help! was.
    Press(keys::Alt('N'));
    EXPECT_EQ(Shown(info), "Wall, The");
    Press(keys::Alt('P'));
    EXPECT_EQ(Shown(info), "Meddle");
}

TEST_F(AlbumBrowserTest, DetailOpensTheSongsOwnAlbumFromEverySongIndex) {
    struct Case {
        int field;  // the Find Song line: 0 name, 1 artist, 2 album
        const char* text;
        int steps;
        const char* song;
        RecordNumber album;
    };
    const Case cases[] = {
        {0, "octopus", 0, "Octopus's Garden", abbey},
        // The artist's first album in the album index is Abbey Road; the
        // song is on Help!.
        {1, "beatles", 2, "Help", help},
        // The album index of songs names no album index.
        {2, "help!", 0, "Help", help},
        {2, "animals", 0, "Dogs", animals},
    };
    for (const Case& c : cases) {
        SongFoundDialog* browser = SongBrowser(c.field, c.text, c.steps);
        ASSERT_NE(browser, nullptr);
        ASSERT_EQ(browser->formData.name.Text(), c.song);
        const int before = albumInfoOpened;
        Press(keys::Alt('D'));
        EXPECT_EQ(albumInfoOpened, before + 1);
        AlbumInfoDialog* info = Info();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->position.recordNumber, c.album) << c.text;
        EXPECT_EQ(info->position.keyNumber, 1) << c.text;
        EXPECT_TRUE(info->albumFound);
        EXPECT_EQ(AlbumLines(*info), AlbumFormData::Of(AlbumAt(c.album))) << c.text;
        EXPECT_EQ(h->Desktop().Windows().front(), info);
        // The browser walks on the album index from there.
        Press(keys::Alt('N'));
        EXPECT_EQ(info->position.keyNumber, 1);
        browser->CloseNow();
        info->CloseNow();
        Pump();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumBrowserTest, DetailOfASongWhoseAlbumIsNotStoredShowsItsNameAndArtist) {
    Add("Shine On", "Pink Floyd", "Wish You Were Here");
    Press(keys::Alt('D'));  // nothing open: nothing happens
    SongFoundDialog* browser = SongBrowser(0, "shine");
    ASSERT_NE(browser, nullptr);
    Press(keys::Alt('D'));
    AlbumInfoDialog* info = Info();
    ASSERT_NE(info, nullptr);
    AlbumFormData shown;
    shown.albumName.Assign("Wish You Were Here");
    shown.artist.Assign("Pink Floyd");
    EXPECT_EQ(AlbumLines(*info), shown);
    EXPECT_FALSE(info->albumFound);
    EXPECT_EQ(info->position.recordNumber, 0);

    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"This album not on file"}));
    EXPECT_EQ(AlbumCount(), 4);
    // A step walks from where the album would stand in the name index:
    // nothing after it, Wall, The before it.
    Key(keys::Alt('N'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes.back(), "End of Search");
    Press(keys::Alt('P'));
    EXPECT_EQ(Shown(info), "Wall, The");
    EXPECT_TRUE(info->albumFound);
}

TEST_F(AlbumBrowserTest, AnAlbumThatCannotBeReadIsSaidSoAndNeverShownAsABlankAlbum) {
    struct Case {
        const char* name;
        std::function<void()> step;  // run with every read failing
    };
    const Case cases[] = {
        {"Find", [&] { FindWith("help", ""); }},
        {"Next", [&] { Key(keys::Alt('N')); }},
        {"Prev", [&] { Key(keys::Alt('P')); }},
    };
    for (const Case& c : cases) {
        Found("animals");
        boxes.clear();
        const size_t tones = Tones();
        {
            FaultInjector faults;
            faults.FailFrom(FileCall::read, 1, EIO);
            c.step();
            BoxAnswer();
            Pump();
            ASSERT_TRUE(faults.Fired()) << c.name;
        }
        EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to read Album database!"})) << c.name;
        EXPECT_GT(Tones(), tones) << c.name;
        // The window stands on no album: Delete refuses, whatever is typed.
        AlbumInfoDialog* info = Info();
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_NE(info->keptRecord.status, 0) << c.name;
        const auto albums = AlbumsInUse();
        AlbumLinesSet(*info, AlbumFormData::Of(AlbumAt(wall)));
        boxes.clear();
        Key(keys::Alt('D'));
        BoxAnswer(ui::cmYes);
        Pump();
        EXPECT_EQ(boxes, (std::vector<std::string>{"This album not on file"})) << c.name;
        EXPECT_EQ(AlbumsInUse(), albums) << c.name;
        info->CloseNow();
        Pump();
    }
}

TEST_F(AlbumBrowserTest, DetailThatCannotLookTheAlbumUpSaysSo) {
    SongFoundDialog* browser = SongBrowser(0, "help");
    ASSERT_NE(browser, nullptr);
    TablesClose();
    TablesOpen();  // nothing of the album table in memory
    boxes.clear();
    {
        FaultInjector faults;
        faults.FailFrom(FileCall::read, 1, EIO);
        Key(keys::Alt('D'));
        BoxAnswer();
        Pump();
        ASSERT_TRUE(faults.Fired());
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to read Album database!"}));
    AlbumInfoDialog* info = Info();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(AlbumLines(*info).albumName.Text(), "Help!");
    EXPECT_EQ(info->position.recordNumber, 0);
}

}  // namespace
