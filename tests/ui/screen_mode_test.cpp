#include "ui/screen_mode.h"

#include <gtest/gtest.h>

#include "platform/terminal/key_codes.h"
#include "tests/ui/support/ui_harness.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"

namespace ui {
namespace {

using Size = std::pair<int, int>;

TEST(ScreenModeTest, ValidModeWords) {
    struct Case {
        uint16_t mode;
        bool valid;
        int rows;
    } cases[] = {{0x0003, true, 25}, {0x0103, true, 50},  {0x0002, true, 25},  {0x0107, true, 50},
                 {0x0007, true, 25}, {0x0001, false, 25}, {0x0203, false, 25}, {0x0000, false, 25}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenModeValid(c.mode), c.valid) << c.mode;
        EXPECT_EQ(ScreenModeRows(c.mode), c.rows) << c.mode;
    }
}

TEST(ScreenModeTest, ToggleResizesTheApplicationAndItsBars) {
    uitest::UiHarness ui(80, 25);
    Application& app = *ui.app;
    ASSERT_EQ(app.ScreenMode(), 0x0003);
    {
        ScreenModeSwitch screen(app);
        screen.Toggle();
        ui.Pump();
        EXPECT_EQ(app.ScreenMode(), 0x0103);
        EXPECT_EQ(ui.terminal.SizeRequests().back(), (Size{80, 50}));
        EXPECT_EQ(app.Size(), (Point{80, 50}));
        EXPECT_EQ(app.DesktopGet()->Bounds(), Rect(0, 1, 80, 49));
        EXPECT_EQ(app.StatusLineGet()->Bounds(), Rect(0, 49, 80, 50));
        EXPECT_EQ(app.MenuBarGet()->Bounds().Width(), 80);
        EXPECT_NE(ui.Row(49).find("Exit"), std::string::npos);

        screen.Toggle();
        ui.Pump();
        EXPECT_EQ(app.ScreenMode(), 0x0003);
        EXPECT_EQ(app.Size(), (Point{80, 25}));
        EXPECT_EQ(app.StatusLineGet()->Bounds(), Rect(0, 24, 80, 25));

        screen.Toggle();
        ui.Pump();
        ASSERT_EQ(app.Size(), (Point{80, 50}));
    }
    // The switch goes at program end and asks for the terminal's own size.
    EXPECT_EQ(ui.terminal.SizeRequests().back(), (Size{80, 25}));
}

TEST(ScreenModeTest, TheWidthIsKept) {
    uitest::UiHarness ui(100, 30);
    ScreenModeSwitch screen(*ui.app);
    EXPECT_TRUE(screen.Toggle());
    ui.Pump();
    EXPECT_EQ(ui.terminal.SizeRequests().back(), (Size{100, 50}));
    EXPECT_EQ(ui.app->Size(), (Point{100, 50}));
}

// A terminal that cannot be asked, or that ignores the request: the screen
// and bit 8 of the mode stay as they are, and one information box says so.
TEST(ScreenModeTest, ARequestTheTerminalDoesNotFollowIsReportedOnce) {
    for (bool ignored : {false, true}) {
        uitest::UiHarness ui(100, 50);
        ScreenModeSwitch screen(*ui.app);
        ASSERT_EQ(ui.app->ScreenMode(), 0x0103);
        if (ignored)
            ui.terminal.SizeRequestsIgnore(true);
        else
            ui.terminal.SizeRequestsAllow(false);
        int boxes = 0;
        ui.Step([&] {
            EXPECT_TRUE(ui.Shows("Screen Size Not Changed")) << ui.Screen();
            EXPECT_TRUE(ui.Shows("The terminal does not let the"));
            ++boxes;
        });
        ui.Key(keys::enter);
        EXPECT_FALSE(screen.Toggle());
        ui.Pump();
        EXPECT_EQ(boxes, 1) << ignored;
        EXPECT_EQ(ui.terminal.SizeRequests().back(), (Size{100, 25}));
        EXPECT_EQ(ui.app->ScreenMode(), 0x0103) << ignored;
        EXPECT_EQ(ui.app->Size(), (Point{100, 50}));
        EXPECT_FALSE(ui.Shows("Screen Size Not Changed"));
        EXPECT_TRUE(ui.terminal.ScriptEmpty());
    }
}

// The mode word at start says what the terminal shows, so that the first
// change changes the screen.
TEST(ScreenModeTest, TheModeAtStartFollowsTheTerminal) {
    struct Case {
        int rows;
        int colours;
        uint16_t mode;
    } cases[] = {{24, 16, 0x0003}, {25, 16, 0x0003}, {49, 16, 0x0003}, {50, 16, 0x0103},
                 {60, 16, 0x0103}, {50, 8, 0x0103},  {50, 2, 0x0102},  {25, 0, 0x0007}};
    for (const Case& c : cases) {
        uitest::UiHarness ui(80, c.rows, c.colours);
        EXPECT_EQ(ui.app->ScreenMode(), c.mode) << c.rows << " rows, " << c.colours;
    }
    uitest::UiHarness ui(80, 50);
    ScreenModeSwitch screen(*ui.app);
    EXPECT_TRUE(screen.Toggle());
    EXPECT_EQ(ui.terminal.SizeRequests().back(), (Size{80, 25}));
    EXPECT_EQ(ui.app->Size(), (Point{80, 25}));
    EXPECT_EQ(ui.app->ScreenMode(), 0x0003);
}

TEST(ScreenModeTest, ColoursInUseAreKeptAndBadWordsRefused) {
    uitest::UiHarness ui(80, 25);
    ScreenModeSwitch screen(*ui.app);
    ui.app->PaletteInUse()[0] = 0x4E;  // desktop entry, as loaded from settings
    EXPECT_TRUE(screen.Change(0x0107));
    EXPECT_EQ(ui.app->ScreenMode(), 0x0107);
    EXPECT_EQ(ui.app->PaletteInUse()[0], 0x4E);
    EXPECT_FALSE(screen.Change(0x0005));
    EXPECT_EQ(ui.app->ScreenMode(), 0x0107);
}

// A terminal resized by hand carries the mode word with it, so that Save
// Options stores the size on screen and the next change of size changes it.
// Heights between 25 and 50 rows keep the word.
TEST(ScreenModeTest, ATerminalResizedByHandCarriesTheModeWord) {
    struct Step {
        int rows;
        uint16_t mode;
    } steps[] = {{50, 0x0103}, {40, 0x0103}, {25, 0x0003},
                 {40, 0x0003}, {60, 0x0103}, {24, 0x0003}};
    uitest::UiHarness ui(80, 25);
    for (const Step& s : steps) {
        ui.terminal.ResizePush(90, s.rows);
        ui.Pump();
        EXPECT_EQ(ui.app->Size(), (Point{90, s.rows}));
        EXPECT_EQ(ui.app->ScreenMode(), s.mode) << s.rows << " rows";
    }
    // Resized to 50 rows, the next change of size asks for 25 at once.
    ui.terminal.ResizePush(90, 50);
    ui.Pump();
    ScreenModeSwitch screen(*ui.app);
    EXPECT_TRUE(screen.Toggle());
    EXPECT_EQ(ui.terminal.SizeRequests().back(), (Size{90, 25}));
    EXPECT_EQ(ui.app->ScreenMode(), 0x0003);
}

}  // namespace
}  // namespace ui
