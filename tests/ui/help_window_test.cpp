#include "ui/help_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/ui/support/ui_harness.h"
#include "ui/frame.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

HelpEntry Entry(std::vector<uint16_t> contexts, std::string title, std::string text,
                std::vector<HelpKeyword> keywords) {
    return HelpEntry{std::move(contexts),
                     HelpTopic{std::move(title), {{false, std::move(text)}}, std::move(keywords)}};
}

// Song Entry (23) leads to Find Song (24) and Album Entry (26); Find Song
// leads back. The contents (0) lead to Song Entry.
std::vector<HelpEntry> Topics() {
    const std::string entry =
        "Type the name, the artist and the album of a song, then press Save. See Find Song "
        "to look a song up, or Album Entry to enter a whole album.";
    const uint16_t find = static_cast<uint16_t>(entry.find("Find Song"));
    const uint16_t album = static_cast<uint16_t>(entry.find("Album Entry"));
    return {Entry({23}, "Song Entry", entry, {{0, find, 9, 24}, {0, album, 11, 26}}),
            Entry({24}, "Find Song", "Back to Song Entry.", {{0, 8, 10, 23}}),
            Entry({26}, "Album Entry", "Albums.", {}),
            Entry({0}, "Contents", "Song Entry, Find Song.", {{0, 0, 10, 23}})};
}

class HelpWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cadenzo_helpwin_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        path_ = (dir_ / "CDZHELP.HLP").string();
        std::ofstream(path_, std::ios::binary) << HelpFileImage(Topics());
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::unique_ptr<HelpWindow> WindowFor(uint16_t context) {
        auto file =
            std::make_unique<HelpFile>(std::make_unique<FileStream>(path_, FileStream::Mode::read));
        EXPECT_TRUE(file->ok());
        return std::make_unique<HelpWindow>(HelpWindow::DefaultBounds(), std::move(file), context);
    }
    // The screen row of a text inside the window, -1 when it is not shown.
    int RowOf(const std::string& text) {
        int col, row;
        return ui.terminal.TextFind(text, &col, &row) ? row : -1;
    }

    uitest::UiHarness ui;
    fs::path dir_;
    std::string path_;
};

TEST_F(HelpWindowTest, ShowsTheTopicWrappedAndTitledInTheHelpColours) {
    HelpWindow* w = ui.Desktop().Insert(WindowFor(23));
    ui.Pump();
    const Point origin = w->ToGlobal({0, 0});
    EXPECT_EQ(w->Size(), (Point{50, 18}));
    EXPECT_EQ(origin.x, 15);  // centred on the desktop
    EXPECT_NE(ui.Row(origin.y, origin.x, 50).find(" Help "), std::string::npos);
    const Point text = w->Viewer()->ToGlobal({0, 0});
    EXPECT_EQ(ui.Row(text.y, text.x, 10), "Song Entry");
    // 48 columns: the paragraph wraps at word boundaries.
    EXPECT_EQ(ui.Row(text.y + 2, text.x, 48), "Type the name, the artist and the album of a    ");
    EXPECT_EQ(ui.Row(text.y + 3, text.x, 44), "song, then press Save. See Find Song to look");
    // Normal text 30, the selected (first) keyword 1E, another keyword 3E.
    EXPECT_EQ(ui.Attr(text.x, text.y + 3), 0x30);
    EXPECT_EQ(ui.Attr(text.x + 27, text.y + 3), 0x1E);
    const int albumRow = RowOf("Album Entry to");
    ASSERT_GE(albumRow, 0);
    int col, row;
    ASSERT_TRUE(ui.terminal.TextFind("Album Entry to", &col, &row));
    EXPECT_EQ(ui.Attr(col, row), 0x3E);
    // The frame in the help frame colours (active: entry 129, 3F).
    EXPECT_EQ(ui.Attr(origin.x, origin.y), 0x3F);
}

TEST_F(HelpWindowTest, TabMovesBetweenKeywordsAndEnterFollows) {
    HelpWindow* w = ui.Desktop().Insert(WindowFor(23));
    HelpViewer* v = w->Viewer();
    ui.Pump();
    EXPECT_EQ(v->KeywordSelected(), 0);
    ui.Key(keys::tab).Pump();
    EXPECT_EQ(v->KeywordSelected(), 1);
    ui.Key(keys::tab).Pump();
    EXPECT_EQ(v->KeywordSelected(), 0);  // wraps around
    ui.Key(keys::shiftTab).Pump();
    EXPECT_EQ(v->KeywordSelected(), 1);
    ui.Key(keys::enter).Pump();
    EXPECT_EQ(v->ContextShown(), 26);
    EXPECT_TRUE(ui.Shows("Albums."));
    EXPECT_EQ(v->KeywordSelected(), -1);
    ui.Key(keys::enter).Pump();  // nothing to follow
    EXPECT_EQ(v->ContextShown(), 26);
}

TEST_F(HelpWindowTest, BackspaceReturnsAlongTheKeywordsFollowed) {
    HelpWindow* w = ui.Desktop().Insert(WindowFor(23));
    HelpViewer* v = w->Viewer();
    ui.Key(keys::enter).Pump();                 // Find Song
    ui.Key(keys::enter).Pump();                 // back to Song Entry by its keyword
    ui.Key(keys::tab).Key(keys::enter).Pump();  // Album Entry
    ASSERT_EQ(v->ContextShown(), 26);
    std::vector<uint16_t> path;
    for (int i = 0; i < 4; ++i) {
        ui.Key(i % 2 ? keys::AltF(1) : keys::backspace).Pump();
        path.push_back(v->ContextShown());
    }
    EXPECT_EQ(path, (std::vector<uint16_t>{23, 24, 23, 23}));
    EXPECT_EQ(v->KeywordSelected(), 0);  // as it was when Find Song was followed
}

TEST_F(HelpWindowTest, ShiftF1ShowsTheContentsAndBackspaceReturns) {
    HelpWindow* w = ui.Desktop().Insert(WindowFor(23));
    HelpViewer* v = w->Viewer();
    ui.Key(keys::tab).Key(keys::enter).Pump();  // Album Entry, which leads nowhere
    ASSERT_EQ(v->ContextShown(), 26);
    ui.Key(keys::ShiftF(1)).Pump();
    EXPECT_EQ(v->ContextShown(), 0);
    EXPECT_TRUE(ui.Shows("Contents"));
    ui.Key(keys::ShiftF(1)).Pump();  // already there: no second step to go back
    ui.Key(keys::backspace).Pump();
    EXPECT_EQ(v->ContextShown(), 26);
    ui.Key(keys::backspace).Pump();
    EXPECT_EQ(v->ContextShown(), 23);
}

TEST_F(HelpWindowTest, AClickOnAKeywordFollowsIt) {
    HelpWindow* w = ui.Desktop().Insert(WindowFor(24));
    ui.Pump();
    int col, row;
    ASSERT_TRUE(ui.terminal.TextFind("Song Entry.", &col, &row));
    ui.Click(col + 3, row).Pump();
    EXPECT_EQ(w->Viewer()->ContextShown(), 23);
    EXPECT_TRUE(ui.Shows("Type the name"));
    // A click on plain text changes nothing.
    ASSERT_TRUE(ui.terminal.TextFind("Type the name", &col, &row));
    ui.Click(col + 1, row).Pump();
    EXPECT_EQ(w->Viewer()->ContextShown(), 23);
}

TEST_F(HelpWindowTest, AContextWithoutATopicShowsNoHelp) {
    ui.Desktop().Insert(WindowFor(999));
    ui.Pump();
    EXPECT_TRUE(ui.Shows("No help is available in this context.")) << ui.Screen();
}

TEST_F(HelpWindowTest, RunsModallyUntilEsc) {
    auto w = WindowFor(23);
    bool followed = false;
    ui.Key(keys::enter).Step([&] { followed = ui.Shows("Back to Song Entry."); }).Key(keys::esc);
    EXPECT_EQ(ui.Desktop().ExecView(std::move(w)), cmCancel);
    EXPECT_TRUE(followed);
    EXPECT_TRUE(ui.Desktop().Windows().empty());
}

TEST_F(HelpWindowTest, TabScrollsAFarKeywordIntoViewAndAResizeRewraps) {
    // A topic of 40 numbered lines with a keyword on the last one.
    std::vector<HelpParagraph> lines;
    for (int i = 0; i < 39; ++i) lines.push_back({true, "line " + std::to_string(i)});
    lines.push_back({true, "see Find Song"});
    HelpEntry far{{30}, HelpTopic{"", lines, {{39, 4, 9, 24}}}};
    std::vector<HelpEntry> set = Topics();
    set.push_back(far);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << HelpFileImage(set);

    HelpWindow* w = ui.Desktop().Insert(WindowFor(30));
    HelpViewer* v = w->Viewer();
    ui.Pump();
    EXPECT_EQ(v->Delta().y, 0);  // the keyword is selected but not yet in view
    ui.Key(keys::pageDown).Pump();
    EXPECT_GT(v->Delta().y, 0);  // the scroll bar takes the paging keys
    ui.Key(keys::ctrlPageUp).Pump();
    ASSERT_EQ(v->Delta().y, 0);
    ui.Key(keys::tab).Pump();  // one keyword: Tab stays on it and brings it into view
    EXPECT_EQ(v->Delta().y, 40 - v->Size().y);
    EXPECT_TRUE(ui.Shows("see Find Song"));

    // Wider: the paragraph of Song Entry takes fewer lines.
    v->TopicShow(23);
    const size_t narrow = v->Lines().size();
    w->BoundsChange(Rect(0, 0, 78, 18));
    ui.Pump();
    EXPECT_LT(v->Lines().size(), narrow);
    EXPECT_LE(v->Lines()[2].text.size(), 76u);
}

TEST(HelpLayoutTest, AKeywordBrokenAcrossLinesKeepsBothParts) {
    HelpTopic t{"",
                {{false, "aaa bbb Long Keyword ccc"}, {true, "  verbatim line that is long"}},
                {{0, 8, 12, 1}}};
    std::vector<HelpLine> lines = HelpTopicLayout(t, 12);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "aaa bbb Long");
    EXPECT_EQ(lines[1].text, "Keyword ccc");
    EXPECT_EQ(lines[2].text, "  verbatim line that is long");
    ASSERT_EQ(lines[0].parts.size(), 1u);
    EXPECT_EQ(lines[0].parts[0].column, 8);
    EXPECT_EQ(lines[0].parts[0].length, 4);
    ASSERT_EQ(lines[1].parts.size(), 1u);
    EXPECT_EQ(lines[1].parts[0].column, 0);
    EXPECT_EQ(lines[1].parts[0].length, 7);
    // A word wider than the view is cut.
    HelpTopic wide{"", {{false, "abcdefghij"}}, {}};
    lines = HelpTopicLayout(wide, 4);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, "ij");
}

}  // namespace
}  // namespace ui
