// The catalogue's input lines in a small dialog: the article rule, the
// required fields and the release date.
#include <gtest/gtest.h>

#include "catalog/windows/article_input_line.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/date_input_line.h"
#include "catalog/windows/required_input_line.h"
#include "tests/catalog_windows/support/song_window_fixture.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/dialog.h"

namespace {

// A dialog with four lines, created in the order article, song, album, date, which is also how Tab
// walks them. The dialog owns the lines, so the pointers here are good only as long as it stands.
// Each test starts with the focus on the article line, which lets the tests see when a check moves
// the focus elsewhere.
class InputLinesTest : public SongWindowTest {
  protected:
    void SetUp() override {
        SongWindowTest::SetUp();
        dialog = h->Desktop().Insert(std::make_unique<ui::Dialog>(ui::Rect(0, 0, 60, 12), "T"));
        article = dialog->Insert(std::make_unique<ArticleInputLine>(ui::Rect(2, 2, 40, 3), 50));
        song = dialog->Insert(std::make_unique<SongFieldInputLine>(ui::Rect(2, 4, 40, 5), 50));
        album = dialog->Insert(std::make_unique<AlbumFieldInputLine>(ui::Rect(2, 6, 40, 7), 50));
        date = dialog->Insert(std::make_unique<DateInputLine>(ui::Rect(2, 8, 12, 9), 8));
        article->Focus();
        Pump();
    }
    ui::Dialog* dialog = nullptr;
    ArticleInputLine* article = nullptr;
    SongFieldInputLine* song = nullptr;
    AlbumFieldInputLine* album = nullptr;
    DateInputLine* date = nullptr;
};

// The text is changed on leaving the line, not while typing. "Doors, The" no longer begins with
// the article, so leaving the line a second time finds nothing to move. The article keeps the case
// it was typed in: "the end" becomes "end, the".
TEST_F(InputLinesTest, TheArticleMovesBehindWhenTheLineIsLeftByTab) {
    Type("The Doors");
    Key(keys::tab);
    Pump();
    EXPECT_EQ(article->Text(), "Doors, The");
    // Coming back and leaving again changes nothing more.
    Key(keys::shiftTab);
    Key(keys::tab);
    Pump();
    EXPECT_EQ(article->Text(), "Doors, The");
    EXPECT_EQ(dialog->Current(), song);

    // The required lines follow the same rule, Shift+Tab included.
    Type("the end");
    Key(keys::shiftTab);
    Pump();
    EXPECT_EQ(song->Text(), "end, the");
}

TEST_F(InputLinesTest, TheArticleMovesWhenAClickElsewhereTakesTheFocus) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The article moves only from the very start of the text and only as a word with something
    // after it. "Theatre" is one word, "  The Who" begins with blanks and "The" has nothing to
    // follow, so these three stay as typed.
    const Case cases[] = {
        {"The Beatles", "Beatles, The"}, {"THE WHO", "WHO, THE"}, {"Theatre", "Theatre"},
        {"  The Who", "  The Who"},      {"The", "The"},
    };
    for (const Case& c : cases) {
        article->Focus();
        // The line still holds the text of the round before, so it is emptied before typing.
        article->TextSet("");
        Type(c.typed);
        ClickOn(*album, 1, 0);
        Pump();
        EXPECT_EQ(article->Text(), c.kept) << c.typed;
        EXPECT_EQ(dialog->Current(), album);
    }
}

// Closing or quitting doesn't ask for the required fields. A line refuses only the one check
// command meant for it and accepts the other line's command even when it is empty itself.
TEST_F(InputLinesTest, RequiredLinesAnswerOnlyTheirOwnCheck) {
    // Both required lines are empty; each is invalid only for its own command.
    EXPECT_TRUE(song->Valid(ui::cmOk));
    EXPECT_TRUE(song->Valid(ui::cmQuit));
    EXPECT_TRUE(album->Valid(cmCheckSongFields));
    EXPECT_TRUE(song->Valid(cmCheckAlbumFields));
    EXPECT_TRUE(article->Valid(cmCheckSongFields));
    EXPECT_EQ(Tones(), 0u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(InputLinesTest, RequiredLineRefusesAnEmptyTextWithItsAdvice) {
    const std::pair<RequiredInputLine*, std::pair<uint16_t, const char*>> cases[] = {
        {song, {cmCheckSongFields, "Please Enter All Information"}},
        {album, {cmCheckAlbumFields, "Album and Artist Info Needed"}},
    };
    for (const auto& [line, check] : cases) {
        // The focus is put on another line, and the boxes and tones are cleared, so that what is
        // counted below comes from this round alone.
        article->Focus();
        boxes.clear();
        h->terminal.TonesClear();
        // The box runs modally on the scripted answer.
        BoxExpect("Incomplete Entry", keys::esc, check.second);
        EXPECT_FALSE(line->Valid(check.first));
        Pump();
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_EQ(Tones(), 1u);
        EXPECT_EQ(dialog->Current(), line) << check.second << ": the empty line takes the focus";
        // A single character is enough to pass the same check.
        line->TextSet("x");
        EXPECT_TRUE(line->Valid(check.first));
    }
}

TEST_F(InputLinesTest, TheDateCheckRunsWithEveryCommand) {
    struct Case {
        const char* typed;
        uint16_t command;
        const char* kept;  // null: refused with "Invalid Date" and emptied
    };
    // Dashes become slashes, and digits without separators, bare slashes and an empty text are
    // accepted. Dots or letters are refused, even a single letter at the end as in "1-2-9x".
    const Case cases[] = {
        {"12-25-93", ui::cmOk, "12/25/93"},     {"1993", ui::cmQuit, "1993"},
        {"//", cmCheckAlbumFields, "//"},       {"", ui::cmQuit, ""},
        {"12.25.93", ui::cmQuit, nullptr},      {"Jan 93", cmCheckAlbumFields, nullptr},
        {"1-2-9x", ui::cmWindowClose, nullptr},
    };
    for (const Case& c : cases) {
        article->Focus();
        date->TextSet(c.typed);
        boxes.clear();
        h->terminal.TonesClear();
        // The answer has to be ready before Valid is called, because the box opens inside that
        // call. Accepted texts get none, and for them the tone count has to stay 0.
        if (!c.kept) BoxExpect("Invalid Date", keys::esc);
        EXPECT_EQ(date->Valid(c.command), c.kept != nullptr) << c.typed;
        Pump();
        if (c.kept) {
            EXPECT_EQ(date->Text(), c.kept) << c.typed;
            EXPECT_EQ(Tones(), 0u);
        } else {
            EXPECT_EQ(date->Text(), "") << c.typed;
            EXPECT_EQ(date->CursorPos(), 0);
            EXPECT_EQ(Tones(), 1u) << c.typed;
            EXPECT_EQ(dialog->Current(), date) << c.typed;
        }
    }
}

// The order of the script matters. The first quit key makes the date line refuse, the Esc closes
// its box, and the line is left empty. An empty date is accepted, so the second quit key goes
// through and Run returns.
TEST_F(InputLinesTest, ABadDateStopsTheQuitOnceAndTheNextQuitEnds) {
    // Set without moving the focus, which is still on the article line. The last check of this
    // test therefore shows that the refusal brought it to the date.
    date->TextSet("Jan 93");
    Key(keys::Alt('X'));  // the application's quit key
    BoxExpect("Invalid Date", keys::esc);
    Key(keys::Alt('X'));
    EXPECT_EQ(h->app->Run(), ui::cmQuit);
    EXPECT_TRUE(h->terminal.ScriptEmpty()) << "the first quit did not end the program";
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(date->Text(), "");
    EXPECT_EQ(dialog->Current(), date);
}

// Leaving the line is enough to turn the dashes into slashes; no command has to ask Valid.
// Shift+Tab leads to the album line, the one created just before.
TEST_F(InputLinesTest, TheDateTakesSlashesWhenTheLineIsLeft) {
    date->Focus();
    Type("1-2-93");
    Key(keys::shiftTab);
    Pump();
    EXPECT_EQ(date->Text(), "1/2/93");
    EXPECT_EQ(dialog->Current(), album);
}

}  // namespace
