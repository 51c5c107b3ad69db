// Windows on the desktop: frames, shadows, moving, resizing, zooming,
// closing by the icon, numbered selection, next and previous.
#include <gtest/gtest.h>

#include "tests/ui/support/ui_harness.h"
#include "ui/frame.h"
#include "ui/message_box.h"
#include "ui/view_ref.h"
#include "ui/window.h"

using namespace ui;

namespace {

struct Windows : ::testing::Test {
    uitest::UiHarness h;
    Window* Open(const Rect& r, std::string title, int number = 0) {
        return h.Desktop().Insert(std::make_unique<Window>(r, std::move(title), number));
    }
    // Desktop row y is screen row y + 1.
    std::string DeskRow(int y) const { return h.Row(y + 1); }
};

TEST_F(Windows, FrameShowsTitleIconsNumberAndActiveState) {
    Window* back = Open(Rect(0, 0, 30, 8), "Back", 1);
    Window* front = Open(Rect(40, 2, 70, 10), "Front", 2);
    h.Draw();
    // Active: double lines, close icon, zoom icon, number before the zoom icon.
    const std::string d5(5, '\xCD'), d6(6, '\xCD'), s9(9, '\xC4'), s11(11, '\xC4');
    EXPECT_EQ(h.Row(3, 40, 30), "\xC9\xCD[\xFE]" + d6 + " Front " + d5 + "2\xCD[\x18]\xCD\xBB");
    // Passive: single lines, no icons, the number still shown.
    EXPECT_EQ(DeskRow(0).substr(0, 30), "\xDA" + s11 + " Back " + s9 + "1\xC4\xBF");
    // Blue window colours: frame active 0x1F, passive 0x17, icons 0x1A.
    EXPECT_EQ(h.Attr(40, 3), 0x1F);
    EXPECT_EQ(h.Attr(43, 3), 0x1A);
    EXPECT_EQ(h.Attr(0, 1), 0x17);
    // Shadow: two columns right and one row below, dark gray on black.
    EXPECT_EQ(h.Attr(70, 4), 0x08);
    EXPECT_EQ(h.Attr(71, 11), 0x08);
    EXPECT_EQ(h.Attr(42, 11), 0x08);
    EXPECT_NE(h.Attr(41, 11), 0x08);
    (void)back;
    (void)front;
}

TEST_F(Windows, SchemesMapToTheirPaletteGroups) {
    struct Case {
        WindowScheme scheme;
        uint8_t passive, active;
    } cases[] = {{WindowScheme::blue, 0x17, 0x1F},
                 {WindowScheme::cyan, 0x37, 0x3F},
                 {WindowScheme::gray, 0x70, 0x7F}};
    for (const Case& c : cases) {
        Window w(Rect(0, 0, 20, 5), "w");
        w.scheme = c.scheme;
        EXPECT_EQ(w.FrameGet()->ColourMap(WindowColour::framePassive), c.passive);
        EXPECT_EQ(w.FrameGet()->ColourMap(WindowColour::frameActive), c.active);
    }
}

TEST_F(Windows, CloseIconClickClosesTheWindow) {
    Window* w = Open(Rect(10, 2, 40, 10), "Closable");
    ViewRef<Window> ref(w);
    h.Click(13, 3).Pump();  // the icon at frame columns 2 to 4
    EXPECT_FALSE(ref);
}

TEST_F(Windows, DragByTheTopRowMovesAndTheCornerResizes) {
    Window* w = Open(Rect(10, 2, 40, 10), "Drag");
    h.terminal.DragPush(20, 3, 25, 6);  // grip at frame column 10
    h.Pump();
    EXPECT_EQ(w->Bounds(), Rect(15, 5, 45, 13));
    h.terminal.DragPush(44, 13, 49, 15);  // the bottom-right corner
    h.Pump();
    EXPECT_EQ(w->Bounds(), Rect(15, 5, 50, 15));
    h.terminal.DragPush(49, 15, 5, 7);  // not below the minimum size
    h.Pump();
    EXPECT_EQ(w->Bounds().Size(), (Point{16, 6}));
}

TEST_F(Windows, ZoomFillsTheDesktopAndRestores) {
    Window* w = Open(Rect(10, 2, 40, 10), "Zoom");
    h.app->EventPut(Event::Command(cmWindowZoom));
    h.Pump();
    EXPECT_EQ(w->Bounds(), h.Desktop().Extent());
    h.Click(80 - 4, 1).Pump();  // the zoom icon toggles back
    EXPECT_EQ(w->Bounds(), Rect(10, 2, 40, 10));
}

TEST_F(Windows, ResizingTheTerminalKeepsWindowsReachable) {
    Window* zoomed = Open(Rect(10, 2, 40, 10), "Zoomed");
    zoomed->Zoom();
    Window* low = Open(Rect(50, 16, 78, 22), "Low");
    h.terminal.ResizePush(100, 40);
    h.Pump();
    EXPECT_EQ(zoomed->Bounds(), h.Desktop().Extent());  // a zoomed window follows
    EXPECT_EQ(low->Bounds(), Rect(50, 16, 78, 22));     // others stay where they are
    low->MoveTo(85, 35);
    h.terminal.ResizePush(80, 25);  // a desktop of 80 by 23 again
    h.Pump();
    EXPECT_EQ(zoomed->Bounds(), h.Desktop().Extent());
    EXPECT_EQ(low->Bounds(), Rect(52, 17, 80, 23));  // moved back in, wholly visible
    zoomed->Zoom();  // unzoomed: back to its size, and no longer following
    EXPECT_EQ(zoomed->Bounds(), Rect(10, 2, 40, 10));
    h.terminal.ResizePush(90, 30);
    h.Pump();
    EXPECT_EQ(zoomed->Bounds(), Rect(10, 2, 40, 10));
}

TEST_F(Windows, AShrinkingTerminalPullsTheWindowsItCutsBackIntoView) {
    uitest::UiHarness big(132, 43);
    Window* right = big.Desktop().Insert(std::make_unique<Window>(Rect(60, 10, 110, 20), "Right"));
    Window* low = big.Desktop().Insert(std::make_unique<Window>(Rect(5, 30, 45, 40), "Low"));
    Window* fits = big.Desktop().Insert(std::make_unique<Window>(Rect(2, 2, 40, 12), "Fits"));
    big.terminal.ResizePush(80, 25);  // a desktop of 80 by 23
    big.Pump();
    EXPECT_EQ(right->Bounds(), Rect(30, 10, 80, 20));
    EXPECT_EQ(low->Bounds(), Rect(5, 13, 45, 23));
    EXPECT_EQ(fits->Bounds(), Rect(2, 2, 40, 12));
    // A window the user left hanging over an edge stays there when the
    // terminal grows or shrinks elsewhere.
    right->MoveTo(60, 2);
    big.terminal.ResizePush(80, 30);
    big.Pump();
    EXPECT_EQ(right->Bounds(), Rect(60, 2, 110, 12));
}

TEST_F(Windows, AModalBoxCutByAShrinkComesBackIntoView) {
    uitest::UiHarness big(132, 43);
    uint16_t answer = 0;
    big.Step([&] { answer = MessageBoxRun("Still here", MessageKind::information); });
    big.terminal.ResizePush(80, 25);
    big.Step([&] {
        // The whole box shows on the smaller screen: its right frame corners too.
        EXPECT_TRUE(big.Shows("Still here"));
        EXPECT_TRUE(big.Shows("\xBB"));
        EXPECT_TRUE(big.Shows("\xBC"));
    });
    big.Key(keys::enter);
    big.Pump();
    EXPECT_EQ(answer, cmOk);
}

TEST_F(Windows, AWindowRunInTheApplicationComesBackIntoViewToo) {
    uitest::UiHarness big(132, 43);
    Window* help = nullptr;
    big.Step([&] {
        auto w = std::make_unique<Window>(Rect(41, 12, 91, 30), "Help");
        help = w.get();
        big.app->ExecView(std::move(w));
    });
    big.terminal.ResizePush(80, 25);
    big.Step([&] {
        EXPECT_EQ(help->Bounds(), Rect(30, 7, 80, 25));
        help->CloseNow();
    });
    big.Pump();
}

TEST_F(Windows, AltDigitSelectsTheNumberedWindow) {
    Window* one = Open(Rect(0, 0, 30, 8), "One", 1);
    Window* two = Open(Rect(30, 0, 60, 8), "Two", 2);
    ASSERT_TRUE(two->Focused());
    h.Key(keys::Alt('1')).Pump();
    EXPECT_TRUE(one->Focused());
    EXPECT_EQ(h.Desktop().Front(), one);
    h.Key(keys::Alt('5')).Pump();  // no such window: nothing changes
    EXPECT_TRUE(one->Focused());
}

TEST_F(Windows, NextAndPreviousCycleThroughTheWindows) {
    Window* a = Open(Rect(0, 0, 30, 8), "A");
    Window* b = Open(Rect(5, 2, 35, 10), "B");
    Window* c = Open(Rect(10, 4, 40, 12), "C");
    h.app->EventPut(Event::Command(cmWindowNext));
    h.Pump();
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(h.Desktop().ZOrder().front(), c);
    h.app->EventPut(Event::Command(cmWindowPrev));
    h.Pump();
    EXPECT_TRUE(c->Focused());
    (void)a;
}

// A window that uses next and previous itself (an album browser's Prev and
// Next): the desktop never sees them while it is focused.
struct Stepper : Window {
    Stepper() : Window(Rect(0, 0, 30, 8), "Album") {}
    void HandleEvent(Event& ev) override {
        Window::HandleEvent(ev);
        if (ev.IsCommand(cmWindowNext) || ev.IsCommand(cmWindowPrev)) {
            steps.push_back(ev.message.command);
            ev.Consume(this);
        }
    }
    std::vector<uint16_t> steps;
};

TEST_F(Windows, FocusedWindowTakesNextAndPreviousFirstEvenWhenAlone) {
    Open(Rect(40, 5, 70, 12), "Other");
    auto* s = h.Desktop().Insert(std::make_unique<Stepper>());
    h.Draw();
    ASSERT_TRUE(h.app->CommandIsEnabled(cmWindowNext));
    h.app->EventPut(Event::Command(cmWindowNext));
    h.app->EventPut(Event::Command(cmWindowPrev));
    h.Pump();
    EXPECT_EQ(s->steps, (std::vector<uint16_t>{cmWindowNext, cmWindowPrev}));
    EXPECT_TRUE(s->Focused());
    h.Desktop().Windows()[1]->CloseNow();  // alone now: still enabled
    h.Pump();
    EXPECT_TRUE(h.app->CommandIsEnabled(cmWindowNext));
    EXPECT_TRUE(h.app->CommandIsEnabled(cmWindowPrev));
}

TEST_F(Windows, KeyboardMoveWithArrowsEndsOnEnterAndEscRestores) {
    Window* w = Open(Rect(10, 2, 40, 10), "Keys");
    h.Keys({keys::CtrlF(5), keys::right, keys::right, keys::down, keys::enter}).Pump();
    EXPECT_EQ(w->Bounds(), Rect(12, 3, 42, 11));
    h.Keys({keys::CtrlF(5), keys::left, keys::shiftRight, keys::esc}).Pump();
    EXPECT_EQ(w->Bounds(), Rect(12, 3, 42, 11));
}

}  // namespace

namespace {

TEST(WindowCommands, ModalWindowInTheApplicationCanCloseWithNoDesktopWindow) {
    uitest::UiHarness h;
    Window w(Rect(0, 0, 30, 8), "Help");
    w.options |= optCentre;
    h.Draw();
    ASSERT_FALSE(h.app->CommandIsEnabled(cmWindowClose));  // nothing open yet
    // The close icon of the modal window ends its loop.
    h.Click(w.Bounds().a.x + 3 + 25, 8);  // (25, 8) once centred; icon 3 columns in
    EXPECT_EQ(h.app->ExecView(w), cmCancel);
}

}  // namespace
