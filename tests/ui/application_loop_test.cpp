// Modal execution, the overridable event fetching, quitting with the
// validity query, and closing a window from inside its own handler.
#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/support/ui_harness.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"
#include "ui/view_ref.h"
#include "ui/window.h"

using namespace ui;

namespace {

// A modal window that ends with the command typed as a digit key (1 to 9),
// or, for 'n', runs a nested modal window first.
struct Ender : Window {
    explicit Ender(int depth = 0) : Window(Rect(0, 0, 30, 8), "Modal"), depth(depth) {
        options |= optCentre;
    }
    void HandleEvent(Event& ev) override {
        Window::HandleEvent(ev);
        if (ev.kind != EventKind::keyPress) return;
        if (ev.key.charCode >= '1' && ev.key.charCode <= '9') {
            EndModal(static_cast<uint16_t>(200 + ev.key.charCode - '0'));
            ev.Consume(this);
        } else if (ev.key.charCode == 'n') {
            Ender inner(depth + 1);
            nestedResult = Owner()->ExecView(inner);
            ev.Consume(this);
        }
    }
    int depth;
    uint16_t nestedResult = 0;
};

TEST(ModalExecution, ResultIsTheEndingCommandAndTheViewIsTakenOutAfterwards) {
    uitest::UiHarness h;
    Ender e;
    h.Text("x3");  // x is ignored, 3 ends the loop
    const uint16_t result = h.Desktop().ExecView(e);
    EXPECT_EQ(result, 203);
    EXPECT_EQ(e.Owner(), nullptr);
    EXPECT_FALSE(e.StateHas(stateModal));
    EXPECT_TRUE(h.terminal.ScriptEmpty());
}

TEST(ModalExecution, NestedLoopsEndInnermostFirst) {
    uitest::UiHarness h;
    Ender outer;
    h.Text("n5");  // nested window ends with 205
    h.Text("7");   // outer ends with 207
    EXPECT_EQ(h.Desktop().ExecView(outer), 207);
    EXPECT_EQ(outer.nestedResult, 205);
}

TEST(ModalExecution, WorksInTheApplicationAndShowsCentredBeforeTheMainLoop) {
    uitest::UiHarness h;
    Ender e;
    bool checked = false;
    h.Step([&] {
        // Centred on the application's 80 by 25 cells: (25, 8)-(55, 16).
        EXPECT_EQ(e.Bounds(), Rect(25, 8, 55, 16));
        EXPECT_NE(h.Row(8).find("Modal"), std::string::npos) << h.Screen();
        checked = true;
    });
    h.Text("1");
    EXPECT_EQ(h.app->ExecView(e), 201);
    EXPECT_TRUE(checked);
}

TEST(ModalExecution, TheViewFocusedBeforeGetsTheFocusBack) {
    uitest::UiHarness h;
    Window* w = h.Desktop().Insert(std::make_unique<Window>(Rect(0, 0, 30, 8), "Entry"));
    // A selectable view in front of the window that is not the current one:
    // closing the modal window must not hand it the focus.
    auto front = std::make_unique<View>(Rect(40, 10, 50, 11));
    front->options |= optSelectable;
    View* p = h.Desktop().Insert(std::move(front));
    ASSERT_TRUE(w->Focused());
    Ender borrowed;
    h.Text("1");
    h.Desktop().ExecView(borrowed);
    EXPECT_TRUE(w->Focused());
    EXPECT_FALSE(p->Focused());
    h.Text("2");
    h.Desktop().ExecView(std::make_unique<Ender>());
    EXPECT_TRUE(w->Focused());
}

TEST(ModalExecution, OwnedViewIsDestroyedAfterItsLoop) {
    uitest::UiHarness h;
    auto e = std::make_unique<Ender>();
    ViewRef<Ender> ref(e.get());
    h.Text("4");
    EXPECT_EQ(h.Desktop().ExecView(std::move(e)), 204);
    EXPECT_FALSE(ref);
}

// An application that counts every event it fetches and drops right-button
// presses, as the program's application does.
struct CountingApp : Application {
    using Application::Application;
    void EventGet(Event& ev) override {
        Application::EventGet(ev);
        if (!ev.Empty()) ++fetched;
        if (ev.kind == EventKind::mousePress && ev.mouse.buttons != mouseLeft) ev = Event{};
    }
    int fetched = 0;
};

TEST(EventFetching, EveryLoopFetchesThroughTheApplication) {
    uitest::UiHarness h(uitest::UiHarness::NoApp{});
    auto app = std::make_unique<CountingApp>(h.terminal);
    CountingApp* counting = app.get();
    h.app = std::move(app);
    h.app->ViewsCreate();
    Ender e;
    h.Text("n2");  // 2 events in the outer loop, 1 in the nested one
    h.Text("3");
    h.Desktop().ExecView(e);
    EXPECT_EQ(counting->fetched, 3);
    // The menu's loop too: F9 in the main loop, Down and Esc in the menu's.
    counting->fetched = 0;
    h.Keys({keys::F(9), keys::down, keys::esc}).Pump();
    EXPECT_EQ(counting->fetched, 3);
}

TEST(EventFetching, RightButtonDroppedBeforeAnyViewActs) {
    uitest::UiHarness h(uitest::UiHarness::NoApp{});
    h.app = std::make_unique<CountingApp>(h.terminal);
    h.app->ViewsCreate();
    // A status line item under a right click must not issue its command.
    h.terminal.ClickPush(2, 24, mouseRight);
    h.terminal.ClickPush(2, 24, mouseLeft);  // "~Alt+X~ Exit": quit
    h.terminal.KeyPush(keys::esc);           // would be left over if quit did not end the loop
    h.app->Run();
    EXPECT_EQ(h.terminal.ScriptLength(), 1u);
}

// A window that refuses to close while `keep` is set.
struct Stubborn : Window {
    Stubborn() : Window(Rect(0, 0, 20, 6), "Keep") {}
    bool Valid(uint16_t command) override { return command != cmQuit || !keep; }
    bool keep = true;
};

TEST(Quit, EndsOnlyWhenEveryWindowAgrees) {
    uitest::UiHarness h;
    Stubborn* s = h.Desktop().Insert(std::make_unique<Stubborn>());
    h.terminal.KeyPush(keys::Alt('X'));  // refused: the loop goes on
    h.Step([&] { s->keep = false; });
    h.terminal.KeyPush(keys::Alt('X'));
    EXPECT_EQ(h.app->Run(), cmQuit);
    EXPECT_TRUE(h.terminal.ScriptEmpty());
}

// A window that closes itself while handling a key and then keeps using
// its own members, as a successful search does before opening a browser.
struct SelfCloser : Window {
    explicit SelfCloser(std::string& note) : Window(Rect(0, 0, 20, 6), "Find"), note(note) {}
    void HandleEvent(Event& ev) override {
        Window::HandleEvent(ev);
        if (ev.IsKey(keys::enter)) {
            CloseNow();
            // Still alive here (the sanitizer would catch a freed window),
            // but already out of the desktop.
            note = title + (Owner() == nullptr ? " detached" : " still inserted");
            ev.Consume(this);
        }
    }
    std::string& note;
};

TEST(Closing, WindowClosingItselfIsDestroyedAfterTheEventAndReferencesClear) {
    uitest::UiHarness h;
    std::string note;
    auto* w = h.Desktop().Insert(std::make_unique<SelfCloser>(note));
    ViewRef<SelfCloser> ref(w);
    h.Key(keys::enter).Pump();
    EXPECT_EQ(note, "Find detached");
    EXPECT_FALSE(ref);
    EXPECT_TRUE(h.Desktop().Windows().empty());
    // The window commands follow: none is open any more.
    h.Key(keys::tab).Pump();
    EXPECT_FALSE(h.app->CommandIsEnabled(cmWindowNext));
}

// Closes itself, then shows a modal box (a nested loop) before it returns,
// as a search that fails after closing would.
struct CloserWithBox : Window {
    explicit CloserWithBox(std::string& note) : Window(Rect(0, 0, 20, 6), "Find"), note(note) {}
    void HandleEvent(Event& ev) override {
        Window::HandleEvent(ev);
        if (ev.IsKey(keys::enter)) {
            Group* desk = Owner();
            CloseNow();
            Ender box;
            const uint16_t r = desk->ExecView(box);  // its loop sweeps closed views
            note = title + " " + std::to_string(r);  // this window must still be alive
            ev.Consume(this);
        }
    }
    std::string& note;
};

TEST(Closing, AWindowClosedBeforeANestedLoopLivesUntilItsHandlerReturns) {
    uitest::UiHarness h;
    std::string note;
    ViewRef<CloserWithBox> ref(h.Desktop().Insert(std::make_unique<CloserWithBox>(note)));
    h.Key(keys::enter).Text("x2").Pump();
    EXPECT_EQ(note, "Find 202");
    EXPECT_FALSE(ref);
}

TEST(Closing, CloseAsksTheViewsAndCloseNowDoesNot) {
    uitest::UiHarness h;
    struct Refuses : Window {
        Refuses() : Window(Rect(0, 0, 20, 6), "No") {}
        bool Valid(uint16_t) override { return false; }
    };
    auto* w = h.Desktop().Insert(std::make_unique<Refuses>());
    ViewRef<Window> ref(w);
    h.app->EventPut(Event::Command(cmWindowClose));
    h.Pump();
    EXPECT_TRUE(ref);
    w->CloseNow();
    EXPECT_FALSE(ref);
}

}  // namespace

namespace {

// Counts its idle calls and quits on the third: work that must not wait
// for a key (a termination signal noticed by a flag).
struct IdleApp : Application {
    using Application::Application;
    void Idle() override {
        if (++idles == 3) EventPut(Event::Command(cmQuit));
    }
    int idles = 0;
};

// A terminal that never has input: every wait times out.
struct SilentTerminal : platform::HeadlessTerminal {
    platform::TerminalInput InputWait(int timeoutMs) override {
        waits.push_back(timeoutMs);
        if (waits.size() > 10) throw platform::HeadlessScriptEnded();
        return {};
    }
    bool InputPending() override { return false; }
    std::vector<int> waits;
};

TEST(EventFetching, IdleRunsAtEveryIntervalWithoutInput) {
    SilentTerminal t;
    IdleApp app(t);
    app.ViewsCreate();
    app.IdleIntervalSet(200);
    EXPECT_EQ(app.Run(), cmQuit);
    EXPECT_EQ(app.idles, 3);
    EXPECT_FALSE(t.waits.empty());
    for (int w : t.waits) EXPECT_EQ(w, 200);
}

}  // namespace
