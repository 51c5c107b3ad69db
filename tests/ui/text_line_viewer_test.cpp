/*
 * Checks which part of its lines a viewer draws and how its scroll limits relate to the line
 * count. The fixture puts the viewer inside a framed window with two scroll bars on an 80 by 25
 * headless terminal. Tests change the viewer, pump events so that the screen is redrawn, then read
 * rows back from the terminal.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/terminal/headless_terminal.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/scroll_bar.h"
#include "ui/text_line_viewer.h"
#include "ui/window.h"

namespace ui {
namespace {

class TextLineViewerTest : public ::testing::Test {
  protected:
    TextLineViewerTest() : app(term) {
        app.ViewsCreate();
        // 30 by 12 with the frame, which leaves the viewer 28 columns and 10 rows.
        auto w = std::make_unique<Window>(Rect(10, 3, 40, 15), "Text");
        window = w.get();
        vBar = StandardScrollBarAdd(*window, true, true);
        hBar = StandardScrollBarAdd(*window, false, true);
        viewer = window->Insert(
            std::make_unique<TextLineViewer>(window->Extent().Grown(-1, -1), hBar, vBar));
        app.DesktopGet()->Insert(std::move(w));
    }
    std::string Shown(int row, int width) const {
        // Rows count from the viewer's own top left corner, so the tests need no screen positions.
        const Point at = viewer->ToGlobal({0, row});
        return term.RowText(at.y, at.x, width);
    }

    // Declared before the application, which is built on it and must be destroyed first.
    platform::HeadlessTerminal term{80, 25};
    Application app;
    Window* window;
    ScrollBar* vBar;
    ScrollBar* hBar;
    TextLineViewer* viewer;
};

TEST_F(TextLineViewerTest, DrawsLinesFromTheScrollPositionAndBlanksTheRest) {
    viewer->LimitsSet(80, 100, false);
    viewer->LineAdd("First line of the text, wider than the view is");
    viewer->LineAdd("");
    viewer->LineAdd("Third");
    app.EventsPump();
    EXPECT_EQ(Shown(0, 28), "First line of the text, wide");
    EXPECT_EQ(Shown(1, 28), std::string(28, ' '));
    EXPECT_EQ(Shown(2, 28), "Third" + std::string(23, ' '));
    EXPECT_EQ(Shown(3, 28), std::string(28, ' '));
    viewer->ScrollTo(6, 0);
    app.EventsPump();
    EXPECT_EQ(Shown(0, 10), "line of th");
    EXPECT_EQ(Shown(2, 10), std::string(10, ' '));  // "Third" ends before column 6
}

TEST_F(TextLineViewerTest, RowsFollowTheLineCountWhenAsked) {
    viewer->LimitsSet(80, 100, true);
    for (int i = 0; i < 250; ++i) viewer->LineAdd("Line " + std::to_string(i));
    EXPECT_EQ(viewer->Limit(), (Point{80, 250}));
    viewer->ScrollTo(0, 1000);
    app.EventsPump();
    EXPECT_EQ(Shown(9, 8), "Line 249");
    viewer->LinesClear();
    EXPECT_EQ(viewer->LineCount(), 0);
    // With no lines left, the row limit is again the 100 given to LimitsSet.
    EXPECT_EQ(viewer->Limit(), (Point{80, 100}));

    // Fixed limits stay as set, whatever the line count.
    viewer->LimitsSet(170, 200, false);
    for (int i = 0; i < 300; ++i) viewer->LineAdd("x");
    EXPECT_EQ(viewer->Limit(), (Point{170, 200}));
}

}  // namespace
}  // namespace ui
