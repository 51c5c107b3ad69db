#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/headless_terminal.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/scroll_bar.h"
#include "ui/scroller.h"
#include "ui/window.h"

namespace ui {
namespace {

using platform::HeadlessTerminal;
using platform::MouseAction;

// A scroller over numbered lines "Line 0", "Line 1", ... that draws only the
// part its delta brings into view.
class LinesScroller : public Scroller {
  public:
    LinesScroller(const Rect& r, ScrollBar* h, ScrollBar* v, int count) : Scroller(r, h, v) {
        for (int i = 0; i < count; ++i)
            lines.push_back("Line " + std::to_string(i) + " ....+....1....+....2");
        LimitSet(40, count);
    }
    void Draw(DrawContext& dc) override {
        const uint8_t attr = dc.Colour(ScrollerColour::normal);
        for (int y = 0; y < Size().y; ++y) {
            dc.Row(0, y, Size().x, ' ', attr);
            const int line = Delta().y + y;
            if (line < static_cast<int>(lines.size()) &&
                Delta().x < static_cast<int>(lines[line].size()))
                dc.Text(0, y, std::string_view(lines[line]).substr(Delta().x, Size().x), attr);
        }
    }
    std::vector<std::string> lines;
};

// The headless terminal, but after a mouse press it can stay quiet for a
// number of timed waits: the button is held still that long.
struct HeldButtonTerminal : HeadlessTerminal {
    using HeadlessTerminal::HeadlessTerminal;
    platform::TerminalInput InputWait(int timeoutMs) override {
        if (quietLeft > 0 && timeoutMs > 0) {
            --quietLeft;
            quietWaits.push_back(timeoutMs);
            return {};
        }
        platform::TerminalInput in = HeadlessTerminal::InputWait(timeoutMs);
        if (in.kind == platform::InputKind::mouse && in.action == MouseAction::press)
            quietLeft = quietAfterPress;
        return in;
    }
    int quietAfterPress = 0;
    int quietLeft = 0;
    std::vector<int> quietWaits;
};

class ScrollTest : public ::testing::Test {
  protected:
    ScrollTest() : app(term) {
        app.ViewsCreate();
        // A 30 by 12 window at (10, 3) of the desktop (screen row 4).
        auto w = std::make_unique<Window>(Rect(10, 3, 40, 15), "Text");
        window = w.get();
        vBar = StandardScrollBarAdd(*window, true, true);
        hBar = StandardScrollBarAdd(*window, false, true);
        scroller = window->Insert(
            std::make_unique<LinesScroller>(window->Extent().Grown(-1, -1), hBar, vBar, 100));
        app.DesktopGet()->Insert(std::move(w));
        app.EventsPump();
    }
    // Screen row of the scroller's first line and its first column.
    int Top() const { return scroller->ToGlobal({0, 0}).y; }
    int Left() const { return scroller->ToGlobal({0, 0}).x; }
    std::string Shown(int row) const { return term.RowText(Top() + row, Left(), 6); }

    HeldButtonTerminal term{80, 25};
    Application app;
    Window* window;
    ScrollBar* vBar;
    ScrollBar* hBar;
    LinesScroller* scroller;
};

TEST_F(ScrollTest, LimitsGiveTheBarsTheirRanges) {
    // 28 by 10 cells show 100 lines of 40 columns.
    EXPECT_EQ(scroller->Size(), (Point{28, 10}));
    EXPECT_EQ(vBar->Maximum(), 90);
    EXPECT_EQ(hBar->Maximum(), 12);
    EXPECT_EQ(vBar->PageStep(), 9);
    EXPECT_EQ(Shown(0), "Line 0");
    // The bar is drawn in the window's right frame column.
    const Point bar = vBar->ToGlobal({0, 0});
    EXPECT_EQ(term.CellAt(bar.x, bar.y).ch, 0x1E);
    EXPECT_EQ(term.CellAt(bar.x, bar.y + 1).ch, 0xFE);  // thumb at the top
    EXPECT_EQ(term.CellAt(bar.x, bar.y + 9).ch, 0x1F);
}

TEST_F(ScrollTest, KeysScrollThroughTheBars) {
    struct Case {
        uint16_t key;
        int row;
        int column;
    } cases[] = {
        {keys::down, 1, 0},      {keys::pageDown, 10, 0},  {keys::pageDown, 19, 0},
        {keys::up, 18, 0},       {keys::pageUp, 9, 0},     {keys::ctrlPageDown, 90, 0},
        {keys::down, 90, 0},     {keys::right, 90, 1},     {keys::end, 90, 12},
        {keys::ctrlLeft, 90, 0}, {keys::ctrlPageUp, 0, 0}, {keys::up, 0, 0},
    };
    for (const Case& c : cases) {
        term.KeyPush(c.key);
        app.EventsPump();
        EXPECT_EQ(scroller->Delta(), (Point{c.column, c.row})) << "after key " << c.key;
    }
    term.KeyPush(keys::pageDown);
    term.KeyPush(keys::home);
    app.EventsPump();
    EXPECT_EQ(Shown(0), "Line 9");
    EXPECT_EQ(Shown(9), "Line 1");  // "Line 18" cut to six columns
}

TEST_F(ScrollTest, MouseOnArrowsPagesThumbAndWheel) {
    const Point bar = vBar->ToGlobal({0, 0});
    term.ClickPush(bar.x, bar.y + 9);  // forward arrow
    app.EventsPump();
    EXPECT_EQ(scroller->Delta().y, 1);
    term.ClickPush(bar.x, bar.y + 7);  // page area below the thumb
    app.EventsPump();
    EXPECT_EQ(scroller->Delta().y, 10);
    EXPECT_EQ(Shown(0), "Line 1");  // "Line 10" cut to six columns
    term.ClickPush(bar.x, bar.y);   // back arrow
    app.EventsPump();
    EXPECT_EQ(scroller->Delta().y, 9);
    // Drag the thumb to the last track cell: the end of the range.
    const int thumb = bar.y + 1 + vBar->ThumbPosition();
    term.DragPush(bar.x, thumb, bar.x, bar.y + 8);
    app.EventsPump();
    EXPECT_EQ(scroller->Delta().y, 90);
    EXPECT_EQ(Shown(9), "Line 9");  // "Line 99"
    // The wheel over the text scrolls three lines a notch.
    term.MousePush(MouseAction::wheelUp, Left() + 3, Top() + 3, 0, 0);
    app.EventsPump();
    EXPECT_EQ(scroller->Delta().y, 87);
}

TEST_F(ScrollTest, AButtonHeldOnAnArrowOrAPageAreaRepeats) {
    const Point bar = vBar->ToGlobal({0, 0});
    struct Case {
        const char* what;
        int y;      // on the bar
        int quiet;  // waits the button is held still
        int row;    // the scroll position reached
    } cases[] = {{"forward arrow", 9, 3, 4},
                 // Page steps of 9 until the thumb reaches the mouse (track
                 // cell 7 stands for 72 of 90), not to the end.
                 {"page area", 7, 10, 72}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroller->ScrollTo(0, 0);
        term.quietAfterPress = c.quiet;
        term.quietWaits.clear();
        term.MousePush(MouseAction::press, bar.x, bar.y + c.y, mouseLeft, mouseLeft);
        term.MousePush(MouseAction::release, bar.x, bar.y + c.y, 0, mouseLeft);
        app.EventsPump();
        EXPECT_EQ(scroller->Delta().y, c.row);
        ASSERT_EQ(term.quietWaits.size(), static_cast<size_t>(c.quiet));
        // A pause before the first repeat, shorter ones after it.
        EXPECT_GT(term.quietWaits.front(), term.quietWaits.back());
    }
}

TEST_F(ScrollTest, OnlyTheViewThatMovedIsSent) {
    term.CellsWrittenReset();
    term.KeyPush(keys::down);
    app.EventsPump();
    // The text area and the thumb change; the rest of the screen is not sent.
    EXPECT_GT(term.CellsWritten(), 0u);
    EXPECT_LE(term.CellsWritten(), static_cast<size_t>(28 * 10 + 2));
}

TEST_F(ScrollTest, AResizeMovesTheScrollLimits) {
    term.KeyPush(keys::ctrlPageDown);
    app.EventsPump();
    ASSERT_EQ(scroller->Delta().y, 90);
    // Four rows taller: the last position is now 86 and the view follows.
    window->BoundsChange(Rect(10, 3, 40, 19));
    app.EventsPump();
    EXPECT_EQ(scroller->Size(), (Point{28, 14}));
    EXPECT_EQ(vBar->Maximum(), 86);
    EXPECT_EQ(scroller->Delta().y, 86);
    EXPECT_EQ(Shown(13), "Line 9");
    // Wider than the content: no horizontal scrolling at all.
    window->BoundsChange(Rect(0, 3, 60, 19));
    app.EventsPump();
    EXPECT_EQ(hBar->Maximum(), 0);
    EXPECT_EQ(scroller->Delta().x, 0);
}

TEST(ScrollBarTest, ValueStaysInRangeAndThumbFollows) {
    ScrollBar bar(Rect(0, 0, 1, 12));  // a track of 10 cells
    EXPECT_TRUE(bar.Vertical());
    bar.ParamsSet(500, 0, 90, 9, 1);
    EXPECT_EQ(bar.Value(), 90);
    EXPECT_EQ(bar.ThumbPosition(), 9);
    bar.ValueSet(-4);
    EXPECT_EQ(bar.Value(), 0);
    EXPECT_EQ(bar.ThumbPosition(), 0);
    bar.ValueSet(45);
    EXPECT_EQ(bar.ThumbPosition(), 5);
    bar.RangeSet(0, 20);
    EXPECT_EQ(bar.Value(), 20);
    ScrollBar flat(Rect(0, 0, 20, 1));
    EXPECT_FALSE(flat.Vertical());
}

}  // namespace
}  // namespace ui
