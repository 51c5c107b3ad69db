// Typing songs into the Song Entry window.
#include "catalog/windows/song_entry_dialog.h"

#include <gtest/gtest.h>

#include "catalog/records/catalog_keys.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/find_song_dialog.h"
#include "catalog/windows/required_input_line.h"
#include "tests/catalog_windows/support/song_window_fixture.h"
#include "tests/engine/support/fault_injection.h"
#include "ui/button.h"
#include "ui/history_list.h"

namespace {

// Drives the Song Entry window by keys and mouse and checks what reaches the table, the fields,
// the focus and the input histories. SetUp opens the window, and Fill types into whatever line has
// the focus, so it relies on the focus being on the first line. Input is given with Key or Type,
// the reply to an expected message box with BoxExpect, and Pump then has it all handled before
// results are checked. A stored or duplicate song empties the fields, while a failed write or an
// empty field leaves the window as typed.
class SongEntryTest : public SongWindowTest {
  protected:
    void SetUp() override {
        SongWindowTest::SetUp();
        entry = SongEntryOpen(h->Desktop());
        ASSERT_NE(entry, nullptr);
        Pump();
    }
    // The three lines in window order.
    ui::InputLine* Line(int i) const {
        std::vector<ui::InputLine*> lines;
        // Picks the input lines out of all the window's views, so buttons and labels do not shift
        // the index. Asking for a line that is not there throws instead of returning null.
        for (ui::View* v : entry->CreationOrder())
            if (auto* l = dynamic_cast<ui::InputLine*>(v)) lines.push_back(l);
        return lines.at(size_t(i));
    }
    // Types the three fields, moving on with Tab.
    void Fill(const char* name, const char* artist, const char* album) {
        Type(name);
        Key(keys::tab);
        Type(artist);
        Key(keys::tab);
        Type(album);
    }

    // Set by SetUp. Once Esc has closed the window, the test asks WindowsOf and no longer uses
    // this pointer.
    SongEntryDialog* entry = nullptr;
};

TEST_F(SongEntryTest, SaveStoresTheSongAfterTheArticleRuleAndEmptiesTheFields) {
    Fill("Yesterday", "The Beatles", "Help!");
    Key(keys::Alt('S'));
    Pump();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Stored(1), MakeSong("Yesterday", "Beatles, The", "Help!"));
    // The moved article is part of the key: BEATLES, THE is 12 characters, filled up with 38
    // blanks to 50.
    EXPECT_EQ(Entries(2), (std::vector<KeyEntry>{{1, "BEATLES, THE" + std::string(38, ' ')}}));
    EXPECT_EQ(Lines(*entry), SongFormData());
    EXPECT_EQ(FocusedControl(), Line(0));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Tones(), 0u);
    EXPECT_EQ(ui::HistoryEntries(110), std::vector<std::string>{"Yesterday"});
    EXPECT_EQ(ui::HistoryEntries(111), std::vector<std::string>{"Beatles, The"});

    // The next song goes in the same way.
    Fill("Help", "Beatles", "Help!");
    // Works only because the first save put the focus back on the name line; Fill does not set it.
    Key(keys::Alt('S'));
    Pump();
    EXPECT_EQ(Count(), 2);
}

TEST_F(SongEntryTest, AButtonPressedByItsLetterFromTheLineTakesTheValueAfterTheArticleRule) {
    Fill("Hello", "Someone", "The Album");
    Pump();
    ASSERT_EQ(FocusedControl(), Line(2));
    // Shows that the article has not moved yet while the line keeps the focus. The change seen in
    // the stored song therefore comes from pressing the button.
    ASSERT_EQ(Line(2)->Text(), "The Album");
    Key(keys::Alt('S'));
    Pump();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Stored(1), MakeSong("Hello", "Someone", "Album, The"));
    EXPECT_EQ(Entries(3), (std::vector<KeyEntry>{{1, "ALBUM, THE" + std::string(40, ' ')}}));
    // The history records what was stored.
    EXPECT_EQ(ui::HistoryEntries(112), std::vector<std::string>{"Album, The"});
}

TEST_F(SongEntryTest, SaveByMouseTakesTheValuesAfterTheArticleRule) {
    Fill("Hello", "Someone", "The Album");
    ui::Button* save = nullptr;
    // Finds the button by the command it sends, so the test does not depend on its caption or
    // place.
    for (ui::View* v : entry->CreationOrder())
        if (auto* b = dynamic_cast<ui::Button*>(v); b && b->Command() == ui::cmOk) save = b;
    ASSERT_NE(save, nullptr);
    ClickOn(*save, 3, 0);
    Pump();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Stored(1).album.Text(), "Album, The");
    EXPECT_EQ(FocusedControl(), Line(0));
}

TEST_F(SongEntryTest, AFailingDiskKeepsTheTypedValuesAndSaysSo) {
    Fill("Yesterday", "Beatles", "Help!");
    {
        FaultInjector faults;
        // Every write from the first on fails. Pump has to run inside this block, because the save
        // is handled there.
        faults.FailFrom(FileCall::write, 1, EIO);
        Key(keys::Alt('S'));
        BoxExpect("Unable to update database!", keys::esc);
        Pump();
    }
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(Count(), 0);
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(Entries(k).empty());
    // Unlike a duplicate, a failed write keeps the fields, so the same song can be saved again
    // without typing.
    EXPECT_EQ(Lines(*entry), SongFormData::Of(MakeSong("Yesterday", "Beatles", "Help!")));
    // Once the disk works again the same values go in.
    Key(keys::Alt('S'));
    Pump();
    EXPECT_EQ(Count(), 1);
}

TEST_F(SongEntryTest, ATableThatIsNotOpenIsReportedNotTouched) {
    // A table whose rebuild failed stays closed for the rest of the run.
    DbTable* open = SongTable;
    // Nothing between here and the line that puts the pointer back may return early, such as a
    // failing ASSERT, or SongTable would stay null.
    SongTable = nullptr;
    Fill("Yesterday", "Beatles", "Help!");
    Key(keys::Alt('S'));
    BoxExpect("Unable to update database!", keys::esc);
    Pump();
    FindSongOpen(h->Desktop());
    Pump();
    Type("yes");
    Key(keys::Alt('F'));
    BoxExpect("No match found", keys::esc);
    Pump();
    SongTable = open;
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Lines(*entry).name.Text(), "Yesterday");
}

TEST_F(SongEntryTest, AnEmptyFieldIsReportedOnceWithTheFocusOnIt) {
    struct Case {
        const char* name;
        const char* artist;
        const char* album;
        int focused;  // the line that takes the focus: the last empty one
    };
    const Case cases[] = {
        {"", "", "", 2},
        {"Name", "", "", 2},
        {"Name", "", "Album", 1},
        {"", "Artist", "Album", 0},
    };
    for (const Case& c : cases) {
        // One window serves all cases, so boxes and tones from the case before are cleared and the
        // focus starts on the first line again. The counts of one below are then per case.
        boxes.clear();
        h->terminal.TonesClear();
        Line(0)->Focus();
        const char* values[3] = {c.name, c.artist, c.album};
        for (int i = 0; i < 3; ++i) Line(i)->TextSet(values[i]);
        Key(keys::Alt('S'));
        BoxExpect("Incomplete Entry", keys::esc, "Please Enter All Information");
        Pump();
        EXPECT_EQ(boxes.size(), 1u) << c.name << "/" << c.artist << "/" << c.album;
        EXPECT_EQ(Tones(), 1u);
        EXPECT_EQ(FocusedControl(), Line(c.focused)) << c.name << "/" << c.artist;
        EXPECT_EQ(Count(), 0);
    }
}

TEST_F(SongEntryTest, ADuplicateIsRefusedWithOneRecordStoredAndTheFieldsEmptied) {
    Add("Help", "Beatles", "Help");
    // Differs from the stored song in case, a trailing blank and the artist, none of which makes
    // it a new song.
    Fill("HELP ", "Someone Else", "help");
    Key(keys::Alt('S'));
    BoxExpect("Information already exists!", keys::esc);
    Pump();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Tones(), 1u);
    EXPECT_EQ(Count(), 1);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(Entries(k).size(), 1u) << "index " << k;
    EXPECT_EQ(Lines(*entry), SongFormData());
    EXPECT_EQ(FocusedControl(), Line(0));

    // The same title on another album is a song of its own.
    Fill("Help", "Beatles", "Help!");
    Key(keys::Alt('S'));
    Pump();
    EXPECT_EQ(Count(), 2);
}

TEST_F(SongEntryTest, EnterInAFieldDoesNothingAndEscClosesWithoutSaving) {
    Fill("Yesterday", "Beatles", "Help!");
    // Enter must not act as the Save button: nothing is stored and the typed album stays.
    Key(keys::enter);
    Pump();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Lines(*entry).album.Text(), "Help!");
    Key(keys::esc);
    Pump();
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(WindowsOf<SongEntryDialog>().empty());
}

TEST_F(SongEntryTest, TheArticleMovesWhenAnotherWindowTakesTheFocus) {
    Type("Yesterday");
    Key(keys::tab);
    Type("The Beatles");
    Pump();
    // Leaving a line is what moves the article. Until the Find window takes the focus, the text
    // stays as typed.
    ASSERT_EQ(Line(1)->Text(), "The Beatles");
    FindSongOpen(h->Desktop());
    Pump();
    EXPECT_EQ(Line(1)->Text(), "Beatles, The");
    EXPECT_EQ(ui::HistoryEntries(111), std::vector<std::string>{"Beatles, The"});
}

TEST_F(SongEntryTest, OpeningAgainBringsTheOpenWindowToTheFront) {
    FindSongOpen(h->Desktop());
    Pump();
    // Makes sure the window really is behind another one; otherwise the check for the front window
    // below would prove nothing.
    ASSERT_NE(Windows().front(), entry);
    EXPECT_EQ(SongEntryOpen(h->Desktop()), entry);
    Pump();
    EXPECT_EQ(WindowsOf<SongEntryDialog>().size(), 1u);
    EXPECT_EQ(Windows().front(), entry);
    EXPECT_TRUE(entry->Focused());
}

}  // namespace
