// The report window on the headless screen: paging through page files with
// "+" and "-", closing with Esc, and the page files erased as it goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "reports/text/page_files.h"
#include "reports/windows/report_commands.h"
#include "reports/windows/report_window.h"
#include "tests/ui/support/ui_harness.h"
#include "ui/commands.h"
#include "ui/desktop.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::RecordedTone beep{220, 200};

// ViewReport gets a title and a page count but no directory, so the page files are looked up in
// the current one. The fixture therefore makes a temporary directory current for the length of a
// test.
class ReportWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "cadenzo-rptwin-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        fs::current_path(dir);
        // Starts with the report commands disabled, so that finding them enabled later shows that
        // closing the window did it.
        ui.app->CommandsDisable(ReportCommands());
    }
    void TearDown() override {
        // The application goes first: its end erases the page files of a window still open, and
        // their names are looked up in the current directory, which must still be the temporary
        // one.
        ui.app.reset();
        fs::current_path(previous_);
        fs::remove_all(dir);
    }
    // A page file whose lines read "Page P line N".
    void PageWrite(int page, int lines) {
        std::ofstream out(dir / PageFileName(page), std::ios::binary);
        for (int i = 1; i <= lines; ++i) out << "Page " << page << " line " << i << "\r\n";
    }
    void Open(int pages) {
        window = ViewReport("Song Report", pages);
        ASSERT_NE(window, nullptr);
        ui.Pump();
    }
    // The viewer's first row as shown.
    std::string TopRow() const {
        const ui::Point at = window->Viewer()->ToGlobal({0, 0});
        return ui.Row(at.y, at.x, 20);
    }
    void Press(char c) {
        ui.terminal.KeyPush(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
        ui.Pump();
    }
    bool ReportsEnabled() const { return ui.app->CommandIsEnabled(205); }

    uitest::UiHarness ui;
    fs::path dir;
    ReportWindow* window = nullptr;

  private:
    fs::path previous_;
};

TEST_F(ReportWindowTest, PlusAndMinusPageThroughThePageFilesAndBeepAtTheEnds) {
    PageWrite(1, 199);
    PageWrite(2, 199);
    PageWrite(3, 52);
    PageWrite(4, 5);  // left over from something else: not part of this report
    Open(3);
    EXPECT_EQ(window->title, "Song Report");
    EXPECT_EQ(ui.app->helpContext, 38);
    EXPECT_EQ(TopRow(), "Page 1 line 1       ");
    EXPECT_EQ(window->Viewer()->LineCount(), 199);

    Press('+');
    Press('+');
    EXPECT_EQ(window->Viewer()->Page(), 3);
    EXPECT_EQ(window->Viewer()->LineCount(), 52);
    EXPECT_TRUE(ui.terminal.Tones().empty());
    // Scrolled away first; otherwise the return to the top after the refused page could not be
    // seen.
    window->Viewer()->ScrollTo(3, 20);
    Press('+');
    EXPECT_EQ(ui.terminal.Tones(), (std::vector{beep}));
    EXPECT_EQ(window->Viewer()->Page(), 3);
    EXPECT_EQ(window->Viewer()->Delta(), (ui::Point{0, 0})) << "shown again from the top";
    EXPECT_EQ(TopRow(), "Page 3 line 1       ");

    for (int i = 0; i < 2; ++i) Press('-');
    EXPECT_EQ(TopRow(), "Page 1 line 1       ");
    Press('-');
    EXPECT_EQ(ui.terminal.Tones().size(), 2u);
    EXPECT_EQ(window->Viewer()->Page(), 1);
}

TEST_F(ReportWindowTest, TheWindowIsCentredWithTheViewerInsideItsFrameAndTheTitleCut) {
    PageWrite(1, 3);
    window = ViewReport(std::string(100, 'T'), 1);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title, std::string(80, 'T'));
    EXPECT_EQ(window->number, 0);
    EXPECT_EQ(window->Size(), (ui::Point{69, 18}));
    const ui::Point desktop = ui.Desktop().Size();
    // Integer division puts the odd column on the right: on a desktop 80 wide, (80 - 69) / 2 is 5,
    // which leaves 6 on the other side.
    EXPECT_EQ(window->Origin(), (ui::Point{(desktop.x - 69) / 2, (desktop.y - 18) / 2}));
    // Two cells stay free on each side: 69 - 67 and 18 - 16 are both 2.
    EXPECT_EQ(window->Viewer()->Bounds(), ui::Rect(2, 2, 67, 16));
}

TEST_F(ReportWindowTest, AnEmptyLastPageCanBeLeftAgain) {
    PageWrite(1, 199);
    // Creates the file with no lines in it. Such a page counts as present and is shown blank,
    // unlike a missing one, which beeps and leaves the page before in view.
    PageWrite(2, 0);
    Open(2);
    Press('+');
    EXPECT_EQ(window->Viewer()->Page(), 2);
    EXPECT_EQ(window->Viewer()->LineCount(), 0);
    EXPECT_EQ(TopRow(), std::string(20, ' '));
    Press('+');
    EXPECT_EQ(window->Viewer()->Page(), 2);
    Press('-');
    EXPECT_EQ(window->Viewer()->Page(), 1);
    EXPECT_EQ(TopRow(), "Page 1 line 1       ");
}

TEST_F(ReportWindowTest, EmptyLinesShowAsBlanksAndLongPagesScrollToTheirEnd) {
    {
        // The inner scope closes the stream, so the text is written out before the window reads
        // it.
        std::ofstream out(dir / "TEMP.1", std::ios::binary);
        out << "first\r\n\r\n";
        for (int i = 3; i <= 260; ++i) out << "row " << i << "\r\n";
    }
    Open(1);
    // Lines count from 0, so this is the empty second line; the viewer gives it as two blanks.
    EXPECT_EQ(window->Viewer()->Line(1), "  ");
    // Far beyond the 260 lines; the viewer stops where the last line stands in its bottom row.
    window->Viewer()->ScrollTo(0, 10000);
    ui.Pump();
    const ReportPageViewer* viewer = window->Viewer();
    const ui::Point bottom = viewer->ToGlobal({0, viewer->Size().y - 1});
    EXPECT_EQ(ui.Row(bottom.y, bottom.x, 7), "row 260");
}

TEST_F(ReportWindowTest, AMissingPageFileBeepsAndShowsThePageBefore) {
    PageWrite(1, 3);
    PageWrite(3, 3);
    Open(3);
    // Page 3 exists but is not skipped to: the gap at 2 ends the move.
    Press('+');
    EXPECT_EQ(ui.terminal.Tones(), (std::vector{beep}));
    EXPECT_EQ(window->Viewer()->Page(), 1);
    EXPECT_EQ(TopRow(), "Page 1 line 1       ");
}

TEST_F(ReportWindowTest, EscClosesTheWindowErasesThePagesAndEnablesTheReports) {
    PageWrite(1, 3);
    PageWrite(2, 3);
    Open(2);
    EXPECT_FALSE(ReportsEnabled());
    ui.Key(keys::esc).Pump();
    EXPECT_TRUE(ui.Desktop().Windows().empty());
    EXPECT_FALSE(fs::exists(dir / "TEMP.1"));
    EXPECT_FALSE(fs::exists(dir / "TEMP.2"));
    EXPECT_TRUE(ReportsEnabled());
}

TEST_F(ReportWindowTest, TheCloseBoxClosesTheWindowAsEscDoes) {
    PageWrite(1, 3);
    Open(1);
    const ui::Point origin = window->ToGlobal({0, 0});
    ASSERT_EQ(ui.Row(origin.y, origin.x + 2, 3), "[\xfe]");
    // The box spans columns 2 to 4 of the top row, so column 3 is its middle.
    ui.Click(origin.x + 3, origin.y).Pump();
    EXPECT_TRUE(ui.Desktop().Windows().empty());
    EXPECT_FALSE(fs::exists(dir / "TEMP.1"));
    EXPECT_TRUE(ReportsEnabled());
}

TEST_F(ReportWindowTest, ThePageFilesGoAlsoWhenTheProgramEndsWithTheWindowOpen) {
    PageWrite(1, 3);
    Open(1);
    ui.app.reset();
    EXPECT_FALSE(fs::exists(dir / "TEMP.1"));
}

TEST_F(ReportWindowTest, CommandsOfOtherWindowsLeaveTheReportsDisabled) {
    PageWrite(1, 3);
    Open(1);
    ui::Window* other =
        ui.Desktop().Insert(std::make_unique<ui::Window>(ui::Rect(0, 0, 20, 8), "Other"));
    ui.Desktop().WindowSelect(window);  // the close command for the other one passes it
    // The event carries the window it is meant for, and this one names the other, so the report
    // window must neither close nor erase its pages.
    ui.app->EventPut(ui::Event::Command(ui::cmWindowClose, other));
    ui.Pump();
    EXPECT_FALSE(ReportsEnabled());
    EXPECT_TRUE(fs::exists(dir / "TEMP.1"));
    EXPECT_EQ(ui.Desktop().Windows().size(), 2u);
}

}  // namespace
