// Song browsers across Rebuild Databases: the rebuild numbers the records
// anew, and every open browser goes on from the song it shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_commands.h"
#include "catalog/records/catalog_changes.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/song_found_dialog.h"
#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"
#include "ui/desktop.h"

using apptest::AppFixture;

namespace {

class RebuildBrowsersTest : public AppFixture {
  protected:
    // Find Song with the text in the line `field` (0 name, 1 artist, 2 album).
    void Find(int field, const std::string& text) {
        Key(keys::F(3));
        for (int i = 0; i < field; ++i) Key(keys::tab);
        Text(text);
        Key(keys::Alt('F'));
    }
    SongFoundDialog* BrowserOn(KeyNumber k) {
        for (ui::Window* w : app->DesktopGet()->Windows())
            if (auto* b = dynamic_cast<SongFoundDialog*>(w); b && b->position.keyNumber == k)
                return b;
        ADD_FAILURE() << "no browser on index " << k;
        return nullptr;
    }
    // Brings the browser on index k to the front and presses Next or Prev.
    void StepOn(KeyNumber k, char button) {
        Step([this, k] { app->DesktopGet()->WindowSelect(BrowserOn(k)); });
        Key(keys::Alt(button));
    }
    // The browser on index k shows `name` from record `number`.
    void ExpectShown(KeyNumber k, const std::string& name, RecordNumber number,
                     const std::string& where) {
        Step([this, k, name, number, where] {
            SongFoundDialog* b = BrowserOn(k);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->formData.name.Text(), name) << where << ", index " << k;
            EXPECT_EQ(b->keptRecord.name.Text(), name) << where << ", index " << k;
            EXPECT_EQ(b->position.recordNumber, number) << where << ", index " << k;
            EXPECT_FALSE(Shows("End of Search")) << where << "\n" << Screen();
        });
    }
};

TEST_F(RebuildBrowsersTest, EveryBrowserGoesOnFromItsSongUnderItsNewNumber) {
    ConfigWrite();
    TablesCreate({{"Across the Universe", "Beatles, The", "Let It Be"},
                  {"Blackbird", "Beatles, The", "White Album"},
                  {"Come Together", "Beatles, The", "Abbey Road"},
                  {"Dig It", "Beatles, The", "Let It Be"},
                  {"Angie", "Rolling Stones", "Goats Head Soup"},
                  {"Get Back", "Beatles, The", "Let It Be"},
                  {"Two of Us", "Beatles, The", "Let It Be"}},
                 {});
    // Slots 1 and 3 become free, so the rebuild moves every later song down:
    // Blackbird 2 -> 1, Dig It 4 -> 2, Angie 5 -> 3, Get Back 6 -> 4,
    // Two of Us 7 -> 5.
    Step([] {
        for (RecordNumber n : {1, 3}) {
            SongRecord kept, stored;
            ASSERT_TRUE(SongRead(SongTable, n, kept));
            ASSERT_TRUE(SongRemove(SongTable, n, kept, stored).Done());
        }
    });
    Find(0, "get");  // names: Angie, Blackbird, Dig It, Get Back, Two of Us
    Find(1, "beatles");
    Key(keys::Alt('N'));  // artists: Blackbird, Dig It, Get Back, Two of Us, Angie
    Find(2, "let");
    Key(keys::Alt('N'));  // albums: Goats Head Soup, Let It Be (Dig It, Get Back, Two of Us), ...
    ExpectShown(1, "Get Back", 6, "before");
    ExpectShown(2, "Dig It", 4, "before");
    ExpectShown(3, "Get Back", 6, "before");

    MenuChoose(cmRebuild);
    RebuildAccept();
    ExpectShown(1, "Get Back", 4, "after the rebuild");
    ExpectShown(2, "Dig It", 2, "after the rebuild");
    ExpectShown(3, "Get Back", 4, "after the rebuild");

    struct Walk {
        KeyNumber k;
        char button;
        const char* name;
        RecordNumber number;
    } walks[] = {
        {1, 'N', "Two of Us", 5}, {1, 'P', "Get Back", 4}, {1, 'P', "Dig It", 2},
        {2, 'N', "Get Back", 4},  {2, 'P', "Dig It", 2},   {2, 'P', "Blackbird", 1},
        {3, 'N', "Two of Us", 5}, {3, 'P', "Get Back", 4}, {3, 'P', "Dig It", 2},
    };
    for (const Walk& w : walks) {
        StepOn(w.k, w.button);
        ExpectShown(w.k, w.name, w.number, std::string("step ") + w.button);
    }
    Key(keys::F(10));
    AppRun();
}

}  // namespace
