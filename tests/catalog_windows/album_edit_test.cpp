// Editing albums in Album Information: the record and its index entries,
// the carry-over of a new name or artist to the album's songs, Edit without
// a current record, and Fast Add from the browser.
#include <gtest/gtest.h>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/hand_over.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/fast_add_dialog.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "tests/catalog_windows/support/album_window_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "ui/input_line.h"

namespace {

class AlbumEditTest : public AlbumWindowTest {
  protected:
    void SetUp() override {
        AlbumWindowTest::SetUp();
        abbey = AlbumAdd("Abbey Road", "Beatles, The", "Apple");
        help = AlbumAdd("Help!", "Beatles, The", "Parlophone");
        wall = AlbumAdd("Wall, The", "Pink Floyd", "Harvest");
        // In song-index-3 order on Abbey Road: Come Together, Something by
        // another artist, Octopus's Garden.
        come = Add("Come Together", "Beatles, The", "Abbey Road");
        cocker = Add("Something", "Joe Cocker", "Abbey Road");
        octopus = Add("Octopus's Garden", "Beatles, The", "Abbey Road");
        helpSong = Add("Help", "Beatles, The", "Help!");
    }

    // Album Information opened as Find Album or Detail opens it.
    AlbumInfoDialog* Open(const std::string& name, const std::string& artist, uint8_t searchMode,
                          uint16_t keyNumber = 1) {
        AlbumHandOver.albumName.Assign(name);
        AlbumHandOver.artist.Assign(artist);
        AlbumHandOver.keyNumber = keyNumber;
        AlbumHandOver.recordNumber = 0;
        AlbumHandOver.searchMode = searchMode;
        AlbumInfoDialog* info = AlbumInfoOpen(h->Desktop());
        Pump();
        return info;
    }
    AlbumInfoDialog* Found(const std::string& name) { return Open(name, "", 1); }
    void Press(uint16_t key) {
        Key(key);
        Pump();
    }
    static ui::InputLine* Line(AlbumInfoDialog* info, int i) {
        return InputLines(*info)[size_t(i)];
    }

    RecordNumber abbey = 0, help = 0, wall = 0;
    RecordNumber come = 0, cocker = 0, octopus = 0, helpSong = 0;
};

TEST_F(AlbumEditTest, EditOfTheLabelOnlyRewritesTheRecordAndTouchesNoIndexNorSong) {
    AlbumInfoDialog* info = Found("abbey");
    ASSERT_EQ(info->position.recordNumber, abbey);
    const auto names = AlbumEntries(1), artists = AlbumEntries(2);
    const auto songs = SongsInUse();
    // Valid engine positions on both album indexes: a change of an index
    // entry would leave them invalid.
    RecordNumber n = 0;
    KeyString k;
    KeySearch(AlbumTable, 1, n, k);
    KeySearch(AlbumTable, 2, n, k);

    Line(info, 2)->TextSet("EMI");
    Press(keys::Alt('E'));
    EXPECT_TRUE(boxes.empty());
    AlbumRecord expected = MakeAlbum("Abbey Road", "Beatles, The", "EMI");
    EXPECT_EQ(AlbumAt(abbey), expected);
    EXPECT_TRUE(AlbumTable->descriptors[1].searchPath.valid) << "index 1 untouched";
    EXPECT_TRUE(AlbumTable->descriptors[2].searchPath.valid) << "index 2 untouched";
    EXPECT_EQ(AlbumEntries(1), names);
    EXPECT_EQ(AlbumEntries(2), artists);
    EXPECT_EQ(SongsInUse(), songs);
    // The kept copy follows the stored album: nothing typed is no change...
    EXPECT_EQ(info->keptRecord, expected);
    Key(keys::Alt('E'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"No changes made to current record"}));
    // ...and a second Edit starts from the stored album.
    Line(info, 5)->TextSet("remastered 2009");
    Press(keys::Alt('E'));
    expected.comment1.Assign("remastered 2009");
    EXPECT_EQ(AlbumAt(abbey), expected);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AlbumEditTest, EditStoresWhatIsShownWithoutAskingTheFields) {
    AlbumInfoDialog* info = Found("wall");
    Line(info, 3)->TextSet("Jan 79");
    Press(keys::Alt('E'));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(AlbumAt(wall).releaseDate.Text(), "Jan 79");
}

// Alt+E while a line keeps the focus stores what leaving the line would
// have made of it: the article moved behind the name, the date's "-" as "/".
TEST_F(AlbumEditTest, EditTakesTheLinesAsLeavingThemWouldFromTheLineToo) {
    AlbumInfoDialog* info = Found("wall");
    Line(info, 0)->Focus();
    Line(info, 0)->TextSet("The Wall Live");
    Press(keys::Alt('E'));
    EXPECT_EQ(AlbumAt(wall).albumName.Text(), "Wall Live, The");
    EXPECT_EQ(AlbumLines(*info).albumName.Text(), "Wall Live, The");
    Line(info, 3)->Focus();
    Line(info, 3)->TextSet("11-30-79");
    Press(keys::Alt('E'));
    EXPECT_EQ(AlbumAt(wall).releaseDate.Text(), "11/30/79");
    EXPECT_EQ(AlbumLines(*info).releaseDate.Text(), "11/30/79");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AlbumEditTest, ARenameIsCarriedOverToTheSongsOfTheAlbumAndTheRestAreCounted) {
    // A song of that title is on the new album already: it cannot follow.
    const RecordNumber taken = Add("Octopus's Garden", "Beatles, The", "Abbey Road (Remastered)");
    const SongRecord cockerBefore = Stored(cocker), octopusBefore = Stored(octopus);
    AlbumInfoDialog* info = Found("abbey");
    Line(info, 0)->TextSet("Abbey Road (Remastered)");
    Key(keys::Alt('E'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes,
              (std::vector<std::string>{"Album changed / 1 song still names the old album"}));
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(AlbumAt(abbey), MakeAlbum("Abbey Road (Remastered)", "Beatles, The", "Apple"));
    // The first song and the one after the other artist's follow; that one
    // and the colliding one stay as they were.
    EXPECT_EQ(Stored(come), MakeSong("Come Together", "Beatles, The", "Abbey Road (Remastered)"));
    EXPECT_EQ(Stored(cocker), cockerBefore);
    EXPECT_EQ(Stored(octopus), octopusBefore);
    EXPECT_EQ(Stored(taken),
              MakeSong("Octopus's Garden", "Beatles, The", "Abbey Road (Remastered)"));
    EXPECT_EQ(Stored(helpSong), MakeSong("Help", "Beatles, The", "Help!"));
    ExpectSound("after the rename");

    // A new artist: the album's songs by its old artist follow, and nothing
    // is left behind this time.
    boxes.clear();
    Line(info, 1)->TextSet("Beatles");
    Press(keys::Alt('E'));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Stored(come), MakeSong("Come Together", "Beatles", "Abbey Road (Remastered)"));
    EXPECT_EQ(Stored(taken), MakeSong("Octopus's Garden", "Beatles", "Abbey Road (Remastered)"));
    EXPECT_EQ(Stored(octopus), octopusBefore);
    EXPECT_EQ(Stored(helpSong).artist.Text(), "Beatles, The") << "another album";
    ExpectSound("after the new artist");
}

TEST_F(AlbumEditTest, ARenameMovesTheWindowInItsIndex) {
    AlbumInfoDialog* info = Found("abbey");
    Line(info, 0)->TextSet("Zebra");
    Press(keys::Alt('E'));
    Key(keys::Alt('N'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"End of Search"})) << "Zebra is the last name";
    Press(keys::Alt('N'));
    Press(keys::Alt('N'));
    Press(keys::Alt('N'));
    EXPECT_EQ(AlbumLines(*info).albumName.Text(), "Zebra");
}

TEST_F(AlbumEditTest, ANameAndArtistOfAnotherAlbumChangeNothing) {
    AlbumInfoDialog* info = Found("abbey");
    const auto names = AlbumEntries(1), artists = AlbumEntries(2);
    const auto songs = SongsInUse();
    Line(info, 0)->TextSet("HELP!");
    Line(info, 2)->TextSet("EMI");
    Key(keys::Alt('E'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Information already exists!"}));
    EXPECT_EQ(AlbumAt(abbey), MakeAlbum("Abbey Road", "Beatles, The", "Apple"));
    EXPECT_EQ(AlbumEntries(1), names);
    EXPECT_EQ(AlbumEntries(2), artists);
    EXPECT_EQ(SongsInUse(), songs);
    // The window still stands on its album and changes it once the name is free.
    Line(info, 0)->TextSet("Abbey Road");
    Press(keys::Alt('E'));
    EXPECT_EQ(AlbumAt(abbey).label.Text(), "EMI");
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(AlbumEditTest, AnAlbumChangedElsewhereIsShownAsStoredAndLeftAlone) {
    AlbumInfoDialog* info = Found("wall");
    AlbumRecord stored;
    const AlbumRecord elsewhere = MakeAlbum("Wall, The", "Pink Floyd", "EMI");
    ASSERT_TRUE(AlbumReplace(AlbumTable, wall, AlbumAt(wall), elsewhere, stored).Done());
    Line(info, 0)->TextSet("Animals");
    Press(keys::Alt('E'));
    EXPECT_EQ(AlbumAt(wall), elsewhere);
    EXPECT_EQ(AlbumLines(*info), AlbumFormData::Of(elsewhere));
    EXPECT_EQ(AlbumCount(), 3);
}

TEST_F(AlbumEditTest, EditWithoutACurrentRecordStoresTheAlbumShown) {
    Add("Shine On", "Pink Floyd", "Wish You Were Here");
    AlbumInfoDialog* info = Open("Wish You Were Here", "Pink Floyd", 0);
    ASSERT_FALSE(info->albumFound);
    ASSERT_EQ(info->position.recordNumber, 0);
    // Save checks the fields.
    Line(info, 1)->TextSet("");
    Key(keys::Alt('E'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Incomplete Entry / Album and Artist Info Needed"}));
    EXPECT_EQ(AlbumCount(), 3);

    Line(info, 1)->TextSet("Pink Floyd");
    Line(info, 2)->TextSet("Harvest");
    Press(keys::Alt('E'));
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(AlbumCount(), 4);
    EXPECT_EQ(AlbumsInUse().back().second,
              MakeAlbum("Wish You Were Here", "Pink Floyd", "Harvest"));
    EXPECT_EQ(AlbumLines(*info), AlbumFormData()) << "emptied as after a Save";
    // Delete right after: the emptied fields name no album.
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(boxes.back(), "Album Does Not Exist");
    EXPECT_EQ(AlbumCount(), 4);
    // With the stored album's name typed again the window is still on no
    // album: Delete says so rather than asking and then doing nothing.
    Line(info, 0)->TextSet("Wish You Were Here");
    Line(info, 1)->TextSet("Pink Floyd");
    boxes.clear();
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"This album not on file"}));
    EXPECT_EQ(AlbumCount(), 4);
    ExpectSound("after Edit stored the album");
}

TEST_F(AlbumEditTest, EditOnTheSlotOfADeletedAlbumStoresTheAlbumShown) {
    // The last album deleted: with no neighbour the window shows the deleted
    // slot again. An Edit there cannot rewrite it; it stores what is shown
    // as a new album, as without a current record, instead of doing nothing
    // and looking as if it had been done.
    AlbumInfoDialog* info = Found("wall");
    Key(keys::Alt('D'));
    BoxAnswer(ui::cmYes);
    Pump();
    ASSERT_EQ(AlbumCount(), 2);
    ASSERT_NE(info->keptRecord.status, 0);
    Line(info, 2)->TextSet("EMI");
    Press(keys::Alt('E'));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Delete this album information?"}));
    ASSERT_EQ(AlbumCount(), 3);
    bool stored = false;
    for (const auto& [number, album] : AlbumsInUse())
        stored = stored || album == MakeAlbum("Wall, The", "Pink Floyd", "EMI");
    EXPECT_TRUE(stored);
    EXPECT_EQ(AlbumLines(*info), AlbumFormData()) << "emptied as after a Save";
    // The new album may take the freed slot; the window still has no
    // current record, so the next Edit stores another album and leaves the
    // one just stored alone.
    Line(info, 0)->TextSet("Meddle");
    Line(info, 1)->TextSet("Pink Floyd");
    Press(keys::Alt('E'));
    ASSERT_EQ(AlbumCount(), 4);
    int kept = 0;
    for (const auto& [number, album] : AlbumsInUse())
        kept += album == MakeAlbum("Wall, The", "Pink Floyd", "EMI") ||
                album == MakeAlbum("Meddle", "Pink Floyd");
    EXPECT_EQ(kept, 2);
    ExpectSound("after Edit stored the deleted album anew");
}

TEST_F(AlbumEditTest, AFailingDiskChangesNothingAndSaysSo) {
    AlbumInfoDialog* info = Found("abbey");
    const auto songs = SongsInUse();
    Line(info, 0)->TextSet("Abbey Road (Remastered)");
    {
        FaultInjector faults;
        faults.FailFrom(FileCall::write, 1, EIO);
        Key(keys::Alt('E'));
        BoxAnswer();
        h->Step([info] { Line(info, 0)->TextSet("Abbey Road"); });
        Key(keys::Alt('D'));
        BoxAnswer(ui::cmYes);
        BoxAnswer();
        Pump();
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to update Album database!",
                                               "Delete this album information?",
                                               "Unable to update Album database!"}));
    EXPECT_EQ(AlbumAt(abbey), MakeAlbum("Abbey Road", "Beatles, The", "Apple"));
    EXPECT_EQ(SongsInUse(), songs);
    EXPECT_EQ(AlbumCount(), 3);
    ExpectSound("after the failures");
    // The window still holds its album and renames it once the disk works.
    Line(info, 0)->TextSet("Abbey Road (Remastered)");
    Press(keys::Alt('E'));
    EXPECT_EQ(AlbumAt(abbey).albumName.Text(), "Abbey Road (Remastered)");
    EXPECT_EQ(Stored(come).album.Text(), "Abbey Road (Remastered)");
}

TEST_F(AlbumEditTest, FastAddFromTheBrowserTakesTheValuesShownAndLeavesTheWindowAsItWas) {
    AlbumInfoDialog* info = Found("wall");
    // Typed, not yet stored: Fast Add takes them, Edit still sees a change.
    Line(info, 0)->TextSet("Wall, The (Live)");
    Line(info, 2)->TextSet("EMI");
    Key(keys::Alt('F'));
    h->Step([this] {
        EXPECT_NE(dynamic_cast<FastAddDialog*>(h->app->ModalTop()), nullptr);
        EXPECT_TRUE(h->Shows("Album: Wall, The (Live)")) << h->Screen();
    });
    Type("Mother");
    Key(keys::enter);
    Key(keys::esc);
    Pump();
    EXPECT_EQ(Stored(SongsInUse().back().first),
              MakeSong("Mother", "Pink Floyd", "Wall, The (Live)"));
    EXPECT_EQ(AlbumLines(*info).albumName.Text(), "Wall, The (Live)");
    Press(keys::Alt('E'));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(AlbumAt(wall), MakeAlbum("Wall, The (Live)", "Pink Floyd", "EMI"));
}

}  // namespace
