// The track list opened by Tracks in Album Information.
#include <gtest/gtest.h>

#include <cstdio>

#include "catalog/records/hand_over.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/tracks_window.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/catalog_windows/support/album_window_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "ui/input_line.h"

namespace {

class TracksTest : public AlbumWindowTest {
  protected:
    AlbumInfoDialog* Found(const std::string& name, const std::string& artist) {
        AlbumHandOver.albumName.Assign(name);
        AlbumHandOver.artist.Assign(artist);
        AlbumHandOver.keyNumber = 1;
        AlbumHandOver.recordNumber = 0;
        AlbumHandOver.searchMode = 1;
        AlbumInfoDialog* info = AlbumInfoOpen(h->Desktop());
        Pump();
        return info;
    }
    std::vector<TracksWindow*> Lists() { return WindowsOf<TracksWindow>(); }
    static std::vector<std::string> LinesOf(TracksWindow* tracks) {
        std::vector<std::string> out;
        for (int i = 0; i < tracks->Viewer()->LineCount(); ++i)
            out.push_back(tracks->Viewer()->Line(i));
        return out;
    }
    void Tracks(AlbumInfoDialog* info) {
        h->Desktop().WindowSelect(info);
        Key(keys::Alt('T'));
        Pump();
    }
};

TEST_F(TracksTest, TheListHoldsTheAlbumNameAnEmptyLineAndEverySongByTheAlbumsArtist) {
    AlbumAdd("Abbey Road", "Beatles, The");
    Add("Come Together", "Beatles, The", "Abbey Road");
    Add("Something", "George Benson", "Abbey Road");  // another artist: left out
    Add("Because", "Beatles, The", "abbey road");     // the same album key
    Add("", "Beatles, The", "ABBEY ROAD ");           // an empty name: an empty line
    Add("Sun King", "Beatles", "Abbey Road");         // the artist must match exactly
    Add("Her Majesty", "Beatles, The", "Abbey Road");
    Add("Help", "Beatles, The", "Help!");
    AlbumInfoDialog* info = Found("abbey road", "");
    // What is typed since does not count: the album as shown.
    InputLines(*info)[0]->TextSet("Help!");
    Tracks(info);
    ASSERT_EQ(Lists().size(), 1u);
    TracksWindow* tracks = Lists().front();
    EXPECT_EQ(LinesOf(tracks), (std::vector<std::string>{"Abbey Road", "", "Come Together",
                                                         "Because", "", "Her Majesty"}));
    EXPECT_EQ(info->tracksWindow.get(), tracks);
    EXPECT_EQ(h->Desktop().Windows().front(), tracks);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TracksTest, EverySongCanBeScrolledToHoweverManyThereAre) {
    AlbumAdd("Box Set", "Various");
    constexpr int songs = 120;
    // Stored without the journal, for speed, then opened as the program does.
    TableClose(SongTable);
    TableOpen(SongTable, "Song", false);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    for (int i = 1; i <= songs; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Track %03d", i);
        Add(name, "Various", "Box Set");
    }
    TableClose(SongTable);
    TableOpen(SongTable, "Song", true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    Tracks(Found("box set", ""));
    ASSERT_EQ(Lists().size(), 1u);
    TracksWindow* tracks = Lists().front();
    TrackListViewer* viewer = tracks->Viewer();
    ASSERT_EQ(viewer->LineCount(), songs + 2);
    EXPECT_EQ(viewer->Line(songs + 1), "Track 120");
    // The scrolling keys reach the last line.
    Key(keys::ctrlPageDown);
    Pump();
    EXPECT_EQ(viewer->Delta().y, songs + 2 - viewer->Size().y);
    const ui::Point bottom = viewer->ToGlobal({0, viewer->Size().y - 1});
    EXPECT_EQ(h->Row(bottom.y, bottom.x, 9), "Track 120") << h->Screen();
    Key(keys::ctrlPageUp);
    Pump();
    EXPECT_EQ(viewer->Delta().y, 0);
    const ui::Point top = viewer->ToGlobal({0, 0});
    EXPECT_EQ(h->Row(top.y, top.x, 7), "Box Set");
}

TEST_F(TracksTest, OneListAtATimeRebuiltByEveryTracksAndIndependentOfItsAlbumWindow) {
    AlbumAdd("Animals", "Pink Floyd");
    AlbumAdd("Meddle", "Pink Floyd");
    Add("Dogs", "Pink Floyd", "Animals");
    Add("Echoes", "Pink Floyd", "Meddle");
    AlbumInfoDialog* info = Found("animals", "");
    Tracks(info);
    Add("Pigs", "Pink Floyd", "Animals");
    Tracks(info);
    ASSERT_EQ(Lists().size(), 1u) << "pressed twice: one list, rebuilt";
    EXPECT_EQ(LinesOf(Lists().front()), (std::vector<std::string>{"Animals", "", "Dogs", "Pigs"}));
    // The list stays when its album window closes...
    info->CloseNow();
    Pump();
    ASSERT_EQ(Lists().size(), 1u);
    // ...and the next Tracks, from another album window, replaces it.
    Tracks(Found("meddle", ""));
    ASSERT_EQ(Lists().size(), 1u);
    EXPECT_EQ(LinesOf(Lists().front()), (std::vector<std::string>{"Meddle", "", "Echoes"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TracksTest, EscClosesTheListAndLeavesItsAlbumWindow) {
    // No key of the program gives the close command: without Esc a list
    // opened from the keyboard could only be closed with the mouse.
    AlbumAdd("Animals", "Pink Floyd");
    Add("Dogs", "Pink Floyd", "Animals");
    AlbumInfoDialog* info = Found("animals", "");
    Tracks(info);
    ASSERT_EQ(Lists().size(), 1u);
    ASSERT_EQ(h->Desktop().Windows().front(), Lists().front());
    Key(keys::esc);
    Pump();
    EXPECT_TRUE(Lists().empty());
    EXPECT_EQ(info->tracksWindow.get(), nullptr);
    EXPECT_EQ(h->Desktop().Windows().front(), info);
    EXPECT_EQ(AlbumLines(*info).albumName.Text(), "Animals");
}

TEST_F(TracksTest, NoSongOfTheAlbumsNameOpensNoList) {
    AlbumAdd("Animals", "Pink Floyd");
    AlbumAdd("Meddle", "Pink Floyd");
    AlbumAdd("Ummagumma", "Pink Floyd");
    Add("Dogs", "Pink Floyd", "Animals");
    Add("Grantchester Meadows", "Roger Waters", "Ummagumma");
    Tracks(Found("animals", ""));
    ASSERT_EQ(Lists().size(), 1u);
    // Nothing names Meddle: a box, and the open list is closed all the same.
    AlbumInfoDialog* meddle = Found("meddle", "");
    h->Desktop().WindowSelect(meddle);
    Key(keys::Alt('T'));
    BoxAnswer();
    Pump();
    EXPECT_EQ(boxes, (std::vector<std::string>{"No Tracks for this Album"}));
    EXPECT_EQ(Tones(), 1u);
    EXPECT_TRUE(Lists().empty());
    EXPECT_EQ(meddle->tracksWindow.get(), nullptr);
    // Songs of that name by another artist only: the name and the empty line.
    Tracks(Found("ummagumma", ""));
    ASSERT_EQ(Lists().size(), 1u);
    EXPECT_EQ(LinesOf(Lists().front()), (std::vector<std::string>{"Ummagumma", ""}));
}

TEST_F(TracksTest, AFailingReadSaysSoAndOpensNoList) {
    AlbumAdd("Animals", "Pink Floyd");
    Add("Dogs", "Pink Floyd", "Animals");
    AlbumInfoDialog* info = Found("animals", "");
    {
        FaultInjector faults;
        faults.FailFrom(FileCall::read, 1, EIO);
        Key(keys::Alt('T'));
        BoxAnswer();
        Pump();
        ASSERT_TRUE(faults.Fired());
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"Unable to read Song database!"}));
    EXPECT_TRUE(Lists().empty());
    // Once the disk reads again, the list opens.
    Tracks(info);
    ASSERT_EQ(Lists().size(), 1u);
    EXPECT_EQ(LinesOf(Lists().front()), (std::vector<std::string>{"Animals", "", "Dogs"}));
}

}  // namespace
