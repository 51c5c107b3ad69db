// The album windows in the program: F4 and F5 open them once each, the
// application opens Album Information on its broadcast in place of the one
// open, F1 shows each window's topic, and Album Information goes on from
// its album after Rebuild Databases.
#include <gtest/gtest.h>

#include "app/app_commands.h"
#include "catalog/records/catalog_changes.h"
#include "catalog/windows/album_entry_dialog.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/find_album_dialog.h"
#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"
#include "ui/desktop.h"
#include "ui/help_window.h"

using apptest::AppFixture;

namespace {

// Each test writes a script and then plays it: Key, Text, Find and Step only queue input and
// checks, and AppRun works through them in order. A lambda given to Step therefore runs while the
// program is open, after the keys queued before it have been handled. The windows are judged from
// the desktop's window list, by title, order and type. The tests end the script with F10, as
// AppRun returns only when the program ends.
class AlbumWindowsTest : public AppFixture {
  protected:
    void SetUp() override {
        AppFixture::SetUp();
        ConfigWrite();
    }
    // Goes from the front window to the back one, so an expected list tests both which windows are
    // open and their stacking.
    std::vector<std::string> Titles() {
        std::vector<std::string> out;
        for (ui::Window* w : app->DesktopGet()->Windows()) out.push_back(w->title);
        return out;
    }
    // Gives nullptr when no Album Information is open. The desktop is searched afresh at each
    // call, because a new search replaces the window and a pointer kept from an earlier step would
    // be stale.
    AlbumInfoDialog* Info() {
        for (ui::Window* w : app->DesktopGet()->Windows())
            if (auto* info = dynamic_cast<AlbumInfoDialog*>(w)) return info;
        return nullptr;
    }
    // Find Album by name.
    void Find(const std::string& name) {
        // F5 leaves the cursor in the name line, so the text can follow at once, and Alt+F starts
        // the search.
        Key(keys::F(5));
        Text(name);
        Key(keys::Alt('F'));
    }
};

TEST_F(AlbumWindowsTest, F4AndF5OpenTheAlbumWindowsOnceEach) {
    TablesCreate();
    Key(keys::F(4));
    Key(keys::F(5));
    Step([&] {
        EXPECT_EQ(Titles(), (std::vector<std::string>{"Find Album", "Album Entry"}));
        EXPECT_EQ(app->albumEntryWindow.get(), app->DesktopGet()->Windows().back());
        EXPECT_EQ(app->findAlbumWindow.get(), app->DesktopGet()->Windows().front());
    });
    // The window is already open behind Find Album. The key must bring it to the front, so the
    // list keeps two titles and only their order changes.
    Key(keys::F(4));
    Step([&] { EXPECT_EQ(Titles(), (std::vector<std::string>{"Album Entry", "Find Album"})); });
    Key(keys::F(5));
    Step([&] { EXPECT_EQ(Titles(), (std::vector<std::string>{"Find Album", "Album Entry"})); });
    Key(keys::F(10));
    AppRun();
}

TEST_F(AlbumWindowsTest, OneAlbumInformationAtATimeWithAlbumEntryBesideIt) {
    TablesCreate({}, {{"Abbey Road", "Beatles, The"}, {"Wall, The", "Pink Floyd"}});
    Find("abbey");
    Step([&] {
        // Find Album is missing from the list: a search that finds its album closes the window it
        // was started from.
        EXPECT_EQ(Titles(), (std::vector<std::string>{"Album Information"}));
        ASSERT_NE(Info(), nullptr);
        EXPECT_EQ(app->albumInfoWindow.get(), Info());
        EXPECT_TRUE(Shows("Abbey Road")) << Screen();
    });
    // Album Information answers only its own probe: Album Entry opens beside it.
    Key(keys::F(4));
    Step([&] {
        EXPECT_EQ(Titles(), (std::vector<std::string>{"Album Entry", "Album Information"}));
    });
    // Another search replaces the open Album Information.
    Find("wall");
    Step([&] {
        // Two titles, not three: the window showing Abbey Road is gone, and its successor stands
        // in front of Album Entry.
        EXPECT_EQ(Titles(), (std::vector<std::string>{"Album Information", "Album Entry"}));
        ASSERT_NE(Info(), nullptr);
        EXPECT_EQ(Info()->formData.albumName.Text(), "Wall, The");
        EXPECT_EQ(app->albumInfoWindow.get(), Info());
    });
    Key(keys::F(10));
    AppRun();
}

TEST_F(AlbumWindowsTest, F1ShowsTheTopicOfEachAlbumWindow) {
    TablesCreate({}, {{"Abbey Road", "Beatles, The"}});
    HelpWrite({0, 25, 26, 27, 36});
    auto expectTopic = [&](std::uint16_t context) {
        Key(keys::F(1));
        // The context is captured by value because the step runs inside AppRun, long after this
        // call of expectTopic has returned. A reference to the parameter would dangle by then.
        Step([&, context] {
            ui::HelpWindow* help = nullptr;
            // The help window runs modally on the application, so it is looked for in the
            // application's views and not among the desktop's windows.
            for (ui::View* v : app->ZOrder())
                if (auto* w = dynamic_cast<ui::HelpWindow*>(v)) help = w;
            ASSERT_NE(help, nullptr) << Screen();
            EXPECT_EQ(help->Viewer()->ContextShown(), context);
        });
        Key(keys::esc);
    };
    Key(keys::F(4));
    expectTopic(26);
    // Animals is not in the table, so Alt+F has no album to show and leads to Fast Add, whose
    // topic is checked next.
    Text("Animals");
    Key(keys::tab);
    Text("Pink Floyd");
    Key(keys::Alt('F'));
    expectTopic(36);  // Fast Add
    Key(keys::esc);
    Key(keys::esc);  // closes Album Entry
    Key(keys::F(5));
    expectTopic(25);
    Text("abbey");
    Key(keys::Alt('F'));
    expectTopic(27);
    Key(keys::F(10));
    AppRun();
}

TEST_F(AlbumWindowsTest, AlbumInformationGoesOnFromItsAlbumUnderItsNewNumberAfterARebuild) {
    TablesCreate({}, {{"Abbey Road", "Beatles, The"},
                      {"Animals", "Pink Floyd"},
                      {"Help!", "Beatles, The"},
                      {"Wall, The", "Pink Floyd"}});
    // Slot 1 becomes free, so the rebuild moves every album down by one.
    Step([] {
        AlbumRecord kept, stored;
        ASSERT_TRUE(AlbumRead(AlbumTable, 1, kept));
        // The removal takes the record as it was just read, so the read has to succeed first.
        ASSERT_TRUE(AlbumRemove(AlbumTable, 1, kept, stored).Done());
    });
    Find("help");
    Step([&] {
        ASSERT_NE(Info(), nullptr);
        EXPECT_EQ(Info()->position.recordNumber, 3);
    });
    MenuChoose(cmRebuild);
    RebuildAccept();
    Step([&] {
        ASSERT_NE(Info(), nullptr);
        // With slot 1 gone, Animals goes from 2 to 1, Help! from 3 to 2 and Wall, The from 4 to 3.
        // A window that held on to number 3 would now stand on Wall, The.
        EXPECT_EQ(Info()->position.recordNumber, 2);
        EXPECT_EQ(Info()->keptRecord.albumName.Text(), "Help!");
    });
    // By name the albums are now Animals, Help!, Wall, The. Prev goes from Help! to Animals, and
    // two Nexts pass Help! again and reach Wall, The, so no step runs off either end.
    Key(keys::Alt('P'));
    Step([&] { EXPECT_EQ(Info()->formData.albumName.Text(), "Animals"); });
    Key(keys::Alt('N'));
    Key(keys::Alt('N'));
    Step([&] {
        EXPECT_EQ(Info()->formData.albumName.Text(), "Wall, The");
        EXPECT_EQ(Info()->position.recordNumber, 3);
        EXPECT_FALSE(Shows("End of Search")) << Screen();
    });
    Key(keys::F(10));
    AppRun();
}

}  // namespace
