// Broadcasts and their consumer, sending to one view, validity queries,
// data records and help contexts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/support/ui_harness.h"
#include "ui/window.h"

using namespace ui;

namespace {

constexpr uint16_t cmProbe = 226;

// Answers a probe broadcast and records every broadcast it hears.
struct Listener : View {
    // The list may be null, in which case the listener hears broadcasts without recording them.
    Listener(const Rect& r, bool answers, std::vector<std::string>* heard = nullptr,
             std::string name = {})
        : View(r), answers(answers), heard(heard), name(std::move(name)) {}
    void HandleEvent(Event& ev) override {
        View::HandleEvent(ev);
        if (ev.kind != EventKind::broadcast) return;
        // Focus notices are broadcasts too and are sent while the tests insert and select windows;
        // recorded, they would mix with the probe.
        if (heard && ev.message.command != cmFocusGainedNotice &&
            ev.message.command != cmFocusLostNotice)
            heard->push_back(name);
        // Consuming the event names this view as the one that answered, and Broadcast returns it.
        if (answers && ev.message.command == cmProbe) ev.Consume(this);
    }
    bool answers;
    std::vector<std::string>* heard;
    std::string name;
};

TEST(Broadcast, ProbeAnsweredByANestedViewLeadsToItsWindow) {
    uitest::UiHarness h;
    auto w1 = std::make_unique<Window>(Rect(0, 0, 30, 8), "One");
    w1->Insert(std::make_unique<Listener>(Rect(1, 1, 5, 2), false));
    auto w2 = std::make_unique<Window>(Rect(30, 0, 60, 8), "Two");
    auto* answering = w2->Insert(std::make_unique<Listener>(Rect(1, 1, 5, 2), true));
    Window* two = h.Desktop().Insert(std::move(w2));
    Window* one = h.Desktop().Insert(std::move(w1));
    // The window inserted last is in front, so the answering one starts behind and the later
    // change of order can be seen.
    ASSERT_EQ(h.Desktop().Front(), one);

    View* who = h.Desktop().Broadcast(cmProbe);
    EXPECT_EQ(who, answering);
    // The answer comes from the listener inside the window. ChildHolding climbs from it to the
    // desktop's direct child, which is what WindowSelect is given.
    View* window = h.Desktop().ChildHolding(who);
    EXPECT_EQ(window, two);
    h.Desktop().WindowSelect(window);
    EXPECT_EQ(h.Desktop().Front(), two);
    EXPECT_TRUE(two->Focused());
}

TEST(Broadcast, UnansweredProbeReachesEveryViewAndReturnsNull) {
    uitest::UiHarness h;
    std::vector<std::string> heard;
    auto w = std::make_unique<Window>(Rect(0, 0, 30, 8), "One");
    w->Insert(std::make_unique<Listener>(Rect(1, 1, 5, 2), false, &heard, "inner1"));
    // Puts a listener one group deeper than the window, to show that a broadcast goes down through
    // all levels.
    auto inner = std::make_unique<Group>(Rect(1, 2, 20, 5));
    inner->Insert(std::make_unique<Listener>(Rect(0, 0, 5, 1), false, &heard, "nested"));
    w->Insert(std::move(inner));
    h.Desktop().Insert(std::move(w));
    h.Desktop().Insert(std::make_unique<Listener>(Rect(40, 10, 45, 11), false, &heard, "loose"));

    EXPECT_EQ(h.Desktop().Broadcast(cmProbe), nullptr);
    // Sorted because only who was reached matters here, not the order.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"inner1", "loose", "nested"}));
}

// On the broadcast it closes another window (as the Tracks probe does).
struct Closer : Window {
    // Refers to the test's own pointer, so clearing it below also clears the variable in the test.
    Closer(Window*& victim, std::vector<std::string>& heard)
        : Window(Rect(0, 0, 20, 6), "Closer"), victim(victim), heard(heard) {}
    void HandleEvent(Event& ev) override {
        Window::HandleEvent(ev);
        if (ev.IsBroadcast(cmProbe) && victim) {
            // Closes a window that the broadcast now passing has not reached yet. The pointer is
            // cleared afterwards, so that a further probe does not close it again.
            victim->CloseNow();
            victim = nullptr;
            heard.push_back("closer");
        }
    }
    Window*& victim;
    std::vector<std::string>& heard;
};

// The closer is in front and hears the probe first. The victim's listener must then stay silent,
// the window behind it must still be reached, and two of the three windows are left.
TEST(Broadcast, ViewsClosedWhileABroadcastPassesAreSkippedSafely) {
    uitest::UiHarness h;
    std::vector<std::string> heard;
    Window* victim = nullptr;
    // Front to back: closer, victim (holds a listener), last listener.
    auto last = std::make_unique<Window>(Rect(40, 0, 60, 6), "Last");
    last->Insert(std::make_unique<Listener>(Rect(1, 1, 5, 2), false, &heard, "last"));
    h.Desktop().Insert(std::move(last));
    auto v = std::make_unique<Window>(Rect(20, 0, 40, 6), "Victim");
    v->Insert(std::make_unique<Listener>(Rect(1, 1, 5, 2), false, &heard, "victim"));
    victim = h.Desktop().Insert(std::move(v));
    h.Desktop().Insert(std::make_unique<Closer>(victim, heard));
    EXPECT_EQ(h.Desktop().Broadcast(cmProbe), nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"closer", "last"}));
    EXPECT_EQ(h.Desktop().Windows().size(), 2u);
}

// Both views would answer the probe, so the missing "second" shows that it was not asked. Command
// 217 is heard but not consumed, which gives a null result and the first of the two entries.
TEST(Broadcast, MessageSendReachesOneViewOnly) {
    uitest::UiHarness h;
    std::vector<std::string> heard;
    auto* first =
        h.Desktop().Insert(std::make_unique<Listener>(Rect(0, 0, 5, 1), true, &heard, "first"));
    h.Desktop().Insert(std::make_unique<Listener>(Rect(0, 1, 5, 2), true, &heard, "second"));
    EXPECT_EQ(Group::MessageSend(first, EventKind::broadcast, 217), nullptr);
    EXPECT_EQ(Group::MessageSend(first, EventKind::broadcast, cmProbe), first);
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "first"}));
}

// A field whose validity answer is set by the test; it logs each query.
struct Checked : View {
    Checked(int n, bool ok, std::vector<int>& log)
        : View(Rect(0, n, 5, n + 1)), n(n), ok(ok), log(log) {}
    // Logs before looking at the command, so a query for any command leaves an entry even though
    // only 232 can be refused.
    bool Valid(uint16_t command) override {
        log.push_back(n);
        return command != 232 || ok;
    }
    int n;
    bool ok;
    std::vector<int>& log;
};

TEST(Validity, AskedInReverseCreationOrderStoppingAtTheFirstInvalid) {
    struct Case {
        std::vector<bool> answers;
        bool valid;
        std::vector<int> asked;
    } cases[] = {
        {{true, true, true}, true, {2, 1, 0}},
        {{true, false, true}, false, {2, 1}},
        {{false, true, false}, false, {2}},
        {{false, true, true}, false, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> log;
        // Declared after log, so the group and the children that refer to log are gone before it.
        Group g(Rect(0, 0, 10, 5));
        for (int i = 0; i < 3; ++i) g.Insert(std::make_unique<Checked>(i, c.answers[i], log));
        // Raises the child created first, which would be asked at another time if the z-order
        // counted.
        g.ToFront(g.CreationOrder()[0]);  // z-order must not matter
        EXPECT_EQ(g.Valid(232), c.valid);
        EXPECT_EQ(log, c.asked);
        log.clear();
        EXPECT_TRUE(g.Valid(cmQuit));
        // Each child accepts cmQuit, so nothing stops the round and all three are asked.
        EXPECT_EQ(log.size(), 3u);
    }
}

// A control holding a fixed number of bytes as its data record.
struct Bytes : View {
    Bytes(size_t n, uint8_t fill) : View(Rect(0, 0, 1, 1)), value(n, fill) {}
    size_t DataSize() const override { return value.size(); }
    // Copies as many bytes as DataSize reports, so the span passed in must be at least that long.
    // The group gives each child its own part of the record.
    void DataGet(std::span<uint8_t> out) const override {
        std::memcpy(out.data(), value.data(), value.size());
    }
    void DataSet(std::span<const uint8_t> in) override {
        std::memcpy(value.data(), in.data(), value.size());
    }
    std::vector<uint8_t> value;
};

TEST(DataRecord, ChildrenInCreationOrderEachItsOwnPart) {
    Group g(Rect(0, 0, 10, 5));
    auto* first = g.Insert(std::make_unique<Bytes>(3, 'a'));
    g.Insert(std::make_unique<View>(Rect(0, 0, 1, 1)));  // holds no data
    auto* second = g.Insert(std::make_unique<Bytes>(2, 'b'));
    // Changes the z-order only; in the record this child must still follow the first.
    g.ToBack(second);
    ASSERT_EQ(g.DataSize(), 5u);
    std::vector<uint8_t> rec(5);
    g.DataGet(rec);
    EXPECT_EQ(std::string(rec.begin(), rec.end()), "aaabb");
    const std::string in = "xyzuv";
    // Three bytes go to the first child, none to the plain view and two to the second, so "xyzuv"
    // is split into "xyz" and "uv".
    g.DataSet(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(in.data()), in.size()));
    EXPECT_EQ(std::string(first->value.begin(), first->value.end()), "xyz");
    EXPECT_EQ(std::string(second->value.begin(), second->value.end()), "uv");
}

// The contexts are set from the outside in: application, desktop, window, field. A level left at
// zero has no say, and each new value overrides those further out.
TEST(HelpContext, InnermostNonZeroContextOfTheFocusedChain) {
    uitest::UiHarness h;
    auto w = std::make_unique<Window>(Rect(0, 0, 30, 8), "Entry");
    auto field = std::make_unique<View>(Rect(1, 1, 5, 2));
    // Lets the field take the focus, without which its context would not be on the focused chain.
    field->options |= optSelectable;
    View* f = w->Insert(std::move(field));
    Window* win = h.Desktop().Insert(std::move(w));
    h.app->helpContext = 22;
    EXPECT_EQ(h.app->HelpContextGet(), 22);  // nothing below says otherwise
    h.Desktop().helpContext = 29;
    EXPECT_EQ(h.app->HelpContextGet(), 29);
    win->helpContext = 23;
    EXPECT_EQ(h.app->HelpContextGet(), 23);
    f->helpContext = 40;
    EXPECT_EQ(h.app->HelpContextGet(), 40);
    // Takes the window and its field out of the chain, so the desktop's 29 applies again.
    win->CloseNow();
    EXPECT_EQ(h.app->HelpContextGet(), 29);
}

}  // namespace
