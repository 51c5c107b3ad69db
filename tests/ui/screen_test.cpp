// The composed screen: changed cells only, full repaint, resizing, the
// too-small notice, cursor placement and tones.
#include <gtest/gtest.h>

#include "tests/ui/support/ui_harness.h"
#include "ui/menu_bar.h"
#include "ui/speaker.h"
#include "ui/status_line.h"
#include "ui/window.h"

using namespace ui;

namespace {

// Shows the last character typed at its top-left cell, with a cursor after it.
struct Echo : View {
    // The view must be selectable so that inserting it gives it the focus; the screen shows a
    // cursor only for the focused view. The cursor sits at column 1, the cell right after the
    // character drawn at column 0.
    explicit Echo(const Rect& r) : View(r) {
        options |= optSelectable;
        CursorShow();
        CursorSet(1, 0);
    }
    void Draw(DrawContext& dc) override {
        dc.Fill(Extent(), ' ', 0x1F);
        dc.Put(0, 0, last, 0x1F);
    }
    void HandleEvent(Event& ev) override {
        // The base class sees the event first. Keys that carry no character are left unconsumed,
        // so they stay available to the rest of the program.
        View::HandleEvent(ev);
        if (ev.kind == EventKind::keyPress && keys::IsCharacter(ev.key.code)) {
            last = ev.key.charCode;
            ev.Consume(this);
        }
    }
    uint8_t last = '.';
};

TEST(Screen, AKeystrokeSendsOnlyTheCellsThatChanged) {
    uitest::UiHarness h;
    auto w = std::make_unique<Window>(Rect(5, 3, 40, 12), "Echo");
    w->Insert(std::make_unique<Echo>(Rect(2, 2, 20, 3)));
    h.Desktop().Insert(std::move(w));
    h.Draw();
    EXPECT_EQ(h.terminal.CellsWritten(), 80u * 25u);  // the first flush sends everything
    h.terminal.CellsWrittenReset();
    // Draw refills all 18 cells of the view, but 17 of them come out as they were last sent. Only
    // the cell that went from '.' to 'x' differs, so the count is 1.
    h.Text("x").Pump();
    EXPECT_EQ(h.terminal.CellsWritten(), 1u);
    // Window at desktop (5, 3), screen (5, 4); the view 2 cells in and down.
    EXPECT_EQ(h.terminal.CellAt(7, 6).ch, 'x');
    h.terminal.CellsWrittenReset();
    h.Text("x").Pump();
    EXPECT_EQ(h.terminal.CellsWritten(), 0u);
    // The cursor is after the character, in the focused view.
    EXPECT_EQ(h.terminal.CursorColumn(), 8);
    // Row 6 is the menu row, 3 rows to the window and 2 more to the view. Column 8 is 5 + 2 and
    // the cursor's own 1.
    EXPECT_EQ(h.terminal.CursorRow(), 6);
    EXPECT_EQ(h.terminal.CursorShapeGet(), platform::CursorShape::underline);
}

TEST(Screen, FullRepaintSendsEveryCellAndCtrlLAsksForIt) {
    uitest::UiHarness h;
    h.Draw();
    h.terminal.CellsWrittenReset();
    h.app->RepaintAll();
    EXPECT_EQ(h.terminal.CellsWritten(), 80u * 25u);
    // The first flush by Draw also sent every cell but does not count as a repaint, so this is
    // number 1.
    EXPECT_EQ(h.terminal.RepaintCount(), 1);
    h.terminal.CellsWrittenReset();
    h.Key(keys::Ctrl('L')).Pump();
    // CellsWrittenReset clears the cell count only; the repaint count runs on from 1 to 2.
    EXPECT_EQ(h.terminal.RepaintCount(), 2);
    EXPECT_EQ(h.terminal.CellsWritten(), 80u * 25u);
}

TEST(Screen, ResizeMovesTheBarsAndGrowsTheDesktop) {
    uitest::UiHarness h;
    // The new size is queued like any other input and takes effect when Pump handles it.
    h.terminal.ResizePush(100, 30);
    h.Pump();
    EXPECT_EQ(h.app->Bounds(), Rect(0, 0, 100, 30));
    // The lower edge of a Rect is exclusive: with 30 rows the menu bar has row 0, the desktop rows
    // 1 to 28 and the status line row 29.
    EXPECT_EQ(h.Desktop().Bounds(), Rect(0, 1, 100, 29));
    EXPECT_EQ(h.app->StatusLineGet()->Bounds(), Rect(0, 29, 100, 30));
    EXPECT_EQ(h.app->MenuBarGet()->Bounds(), Rect(0, 0, 100, 1));
    EXPECT_NE(h.Row(29).find("Exit"), std::string::npos);
}

TEST(Screen, TooSmallShowsANoticeIgnoresKeysAndResumesWhenResized) {
    uitest::UiHarness h;
    auto* echo = h.Desktop().Insert(std::make_unique<Echo>(Rect(0, 0, 10, 1)));
    // The resize is queued ahead of the key, so the screen is already too small when 'q' is
    // handled. The key is answered with a tone and never reaches the view, which keeps its '.'.
    h.terminal.ResizePush(60, 20);
    h.Text("q");
    h.Pump();
    EXPECT_TRUE(h.app->TooSmall());
    EXPECT_EQ(echo->last, '.');
    EXPECT_EQ(h.terminal.Tones(), (std::vector<platform::RecordedTone>{{220, 200}}));
    int col = -1, row = -1;
    ASSERT_TRUE(h.terminal.TextFind("The terminal is too small.", &col, &row)) << h.Screen();
    EXPECT_EQ(col, (60 - 26) / 2);
    EXPECT_EQ(row, 7);  // five lines, the middle one on row 9
    EXPECT_TRUE(h.Shows("Please make it at least 80 columns by 24 rows."));
    EXPECT_TRUE(h.Shows("Alt+X ends the program."));
    // Exactly 80 by 24 is enough: the minimum itself counts as large enough.
    h.terminal.ResizePush(80, 24);
    h.Pump();
    EXPECT_FALSE(h.app->TooSmall());
    EXPECT_FALSE(h.Shows("too small"));
    EXPECT_NE(h.Row(23).find("Exit"), std::string::npos);
    EXPECT_EQ(h.Desktop().Bounds(), Rect(0, 1, 80, 23));
}

TEST(Screen, UntypableCharacterIsRefusedWithATone) {
    uitest::UiHarness h;
    auto* echo = h.Desktop().Insert(std::make_unique<Echo>(Rect(0, 0, 10, 1)));
    h.terminal.UnicodePush(U'\u20AC');  // the euro sign is not in code page 437
    h.terminal.UnicodePush(U'\u00E9');  // e acute is (byte 0x82)
    h.Pump();
    // One tone for two characters: the euro sign is refused, and the e acute queued behind it
    // still arrives as its code page byte.
    EXPECT_EQ(h.terminal.Tones(), (std::vector<platform::RecordedTone>{{220, 200}}));
    EXPECT_EQ(echo->last, 0x82);
}

TEST(Screen, SpeakerTonesGoThroughTheApplicationsTerminal) {
    SpeakerTone(220, 200);  // no application yet: nothing, and no crash
    uitest::UiHarness h;
    SpeakerTone(220, 200);
    SpeakerTone(440, 50);
    // The tone asked for before the application existed is dropped, not kept for later, so the
    // list starts with the second call.
    EXPECT_EQ(h.terminal.Tones(), (std::vector<platform::RecordedTone>{{220, 200}, {440, 50}}));
}

TEST(Screen, CoveredCursorIsHidden) {
    uitest::UiHarness h;
    auto* echo = h.Desktop().Insert(std::make_unique<Echo>(Rect(0, 0, 10, 1)));
    h.Draw();
    EXPECT_EQ(h.terminal.CursorShapeGet(), platform::CursorShape::underline);
    // A view drawn over the cursor's cell without taking the focus.
    h.Desktop().Insert(std::make_unique<View>(Rect(0, 0, 5, 1)));
    // Guards the premise: if the new view had taken the focus, the cursor could be hidden for that
    // reason. Here the focus stays, and column 1 lies under the cover's columns 0 to 4.
    ASSERT_TRUE(echo->Focused());
    h.Draw();
    EXPECT_EQ(h.terminal.CursorShapeGet(), platform::CursorShape::hidden);
}

TEST(Screen, DrawNowShowsAViewInsertedWithoutALoop) {
    uitest::UiHarness h;
    h.Draw();
    auto w = std::make_unique<Window>(Rect(10, 5, 50, 12), "Rebuilding Databases");
    // The desktop owns the window from here on; box only borrows it and is not used after
    // CloseNow.
    Window* box = h.Desktop().Insert(std::move(w));
    EXPECT_FALSE(h.Shows("Rebuilding Databases"));  // nothing is sent until asked
    h.app->Redraw();
    EXPECT_TRUE(h.Shows("Rebuilding Databases"));
    box->CloseNow();
    h.app->Redraw();
    EXPECT_FALSE(h.Shows("Rebuilding Databases"));
}

TEST(Screen, ResumeAfterSuspendRepaintsEveryCell) {
    uitest::UiHarness h;
    h.Draw();
    h.app->Suspend();
    EXPECT_TRUE(h.terminal.Suspended());
    // Reset after Suspend, so the 2000 cells counted below come from Resume alone.
    h.terminal.CellsWrittenReset();
    h.app->Resume();
    EXPECT_FALSE(h.terminal.Suspended());
    EXPECT_EQ(h.terminal.RepaintCount(), 1);
    EXPECT_EQ(h.terminal.CellsWritten(), 80u * 25u);
}

// Records the mouse events it receives.
struct MouseLog : View {
    explicit MouseLog(const Rect& r) : View(r) {}
    void HandleEvent(Event& ev) override {
        if (ev.IsMouse()) {
            // The copy is taken before Consume, so the log keeps the event as it was delivered.
            seen.push_back(ev);
            ev.Consume(this);
        }
    }
    std::vector<Event> seen;
};

TEST(Screen, MouseEventsCarryButtonsDoubleClicksAndTheWheel) {
    uitest::UiHarness h;
    auto* log = h.Desktop().Insert(std::make_unique<MouseLog>(Rect(0, 0, 80, 23)));
    using platform::MouseAction;
    // This one call queues four events: press, release, a press marked as a double click, and
    // release. With the eight pushed below that makes the twelve expected entries.
    h.terminal.DoubleClickPush(5, 5);
    h.terminal.MousePush(MouseAction::press, 5, 5, mouseLeft, mouseLeft, 50);  // a third: new pair
    h.terminal.MousePush(MouseAction::release, 5, 5, 0, mouseLeft, 50);
    h.terminal.MousePush(MouseAction::press, 6, 5, mouseLeft, mouseLeft, 50);  // elsewhere: single
    // A move with a button down arrives as mouseDrag; the later move with none down arrives as
    // mouseMove.
    h.terminal.MousePush(MouseAction::move, 7, 6, mouseLeft, 0, 50);
    h.terminal.MousePush(MouseAction::release, 7, 6, 0, mouseLeft, 50);
    h.terminal.MousePush(MouseAction::move, 8, 6, 0, 0);
    h.terminal.MousePush(MouseAction::wheelDown, 8, 6, 0, 0);
    h.terminal.MousePush(MouseAction::press, 9, 9, mouseLeft | mouseRight, mouseRight);
    h.Pump();
    struct Expect {
        EventKind kind;
        bool doubleClick;
        uint8_t buttons;
    } expected[] = {
        {EventKind::mousePress, false, mouseLeft},
        {EventKind::mouseRelease, false, 0},
        {EventKind::mousePress, true, mouseLeft},
        {EventKind::mouseRelease, false, 0},
        {EventKind::mousePress, false, mouseLeft},
        {EventKind::mouseRelease, false, 0},
        {EventKind::mousePress, false, mouseLeft},
        {EventKind::mouseDrag, false, mouseLeft},
        {EventKind::mouseRelease, false, 0},
        {EventKind::mouseMove, false, 0},
        {EventKind::mouseWheel, false, 0},
        {EventKind::mousePress, false, mouseLeft | mouseRight},
    };
    // Must be an ASSERT: the loop and the checks after it index seen and would run past its end if
    // events were lost.
    ASSERT_EQ(log->seen.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(log->seen[i].kind, expected[i].kind) << i;
        EXPECT_EQ(log->seen[i].mouse.doubleClick, expected[i].doubleClick) << i;
        EXPECT_EQ(log->seen[i].mouse.buttons, expected[i].buttons) << i;
    }
    EXPECT_EQ(log->seen[10].mouse.wheel, 1);
    // The position is in screen coordinates. The log's top row is screen row 1, so a position
    // relative to the view would be (7, 5).
    EXPECT_EQ(log->seen[7].mouse.where, (Point{7, 6}));
    // buttons holds what is down after the event, here both; changed holds only the button that
    // caused it.
    EXPECT_EQ(log->seen[11].mouse.changed, mouseRight);
}

}  // namespace

namespace {

// A terminal whose script gives a press, then nothing for a while, then
// the release: the button is held still.
struct HeldButtonTerminal : platform::HeadlessTerminal {
    platform::TerminalInput InputWait(int timeoutMs) override {
        // Recorded before the decision, so waits.size() is the number of the current call: call 1
        // delivers the press, calls 2 to 4 return empty input, and call 5 goes back to the script
        // for the release.
        waits.push_back(timeoutMs);
        if (waits.size() >= 2 && waits.size() <= 4) return {};  // three quiet intervals
        return platform::HeadlessTerminal::InputWait(timeoutMs);
    }
    std::vector<int> waits;
};

// Counts the repeats it gets while the button is held on it.
struct Repeater : View {
    explicit Repeater(const Rect& r) : View(r) {}
    void HandleEvent(Event& ev) override {
        if (ev.kind != EventKind::mousePress) return;
        ev.Consume(this);
        // MouseTrackRepeat replaces t with the event it fetched and returns false at the release,
        // so t ends as the release. The loop runs inside the press handler, which is why one
        // EventsPump covers the whole hold.
        Event t = ev;
        while (MouseTrackRepeat(t, 80)) ++repeats;
        lastKind = t.kind;
    }
    int repeats = 0;
    EventKind lastKind = EventKind::nothing;
};

TEST(Screen, AHeldButtonRepeatsAtItsInterval) {
    // Declared before the application that uses it, so it is destroyed after it.
    HeldButtonTerminal t;
    Application app(t);
    app.ViewsCreate();
    auto* r = app.DesktopGet()->Insert(std::make_unique<Repeater>(Rect(0, 0, 10, 5)));
    t.MousePush(platform::MouseAction::press, 2, 2, mouseLeft, mouseLeft);
    t.MousePush(platform::MouseAction::release, 2, 2, 0, mouseLeft);
    app.EventsPump();
    EXPECT_EQ(r->repeats, 3);
    EXPECT_EQ(r->lastKind, EventKind::mouseRelease);
    // One wait for the press, three quiet ones and one for the release make five. The ASSERT also
    // guards the index below.
    ASSERT_GE(t.waits.size(), 5u);
    EXPECT_EQ(t.waits[1], 80);          // tracking waits with the repeat interval
    EXPECT_EQ(app.IdleInterval(), -1);  // and gives the old one back
}

}  // namespace
