// Focus, Tab order, focus notifications and mouse selection inside groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/support/ui_harness.h"
#include "ui/window.h"

using namespace ui;

namespace {

// A selectable field that logs its focus changes and the keys it gets.
struct Field : View {
    Field(const Rect& r, std::string n, std::vector<std::string>& log)
        : View(r), name(std::move(n)), log(log) {
        // Without this option the focus passes the view by, as it does with the plain View in the
        // fixture.
        options |= optSelectable;
    }
    void FocusGained() override { log.push_back("+" + name); }
    void FocusLost() override { log.push_back("-" + name); }
    // The base class goes first because it turns a press into a focus change and may eat it. A
    // press that is still there afterwards is meant for the field, and only that one is logged as
    // a click.
    void HandleEvent(Event& ev) override {
        View::HandleEvent(ev);
        if (ev.kind == EventKind::mousePress) {
            log.push_back("click " + name);
            ev.Consume(this);
        }
    }
    std::string name;
    std::vector<std::string>& log;
};

struct FocusFixture : ::testing::Test {
    uitest::UiHarness h;
    std::vector<std::string> log;
    Window* win = nullptr;
    Field* a = nullptr;
    Field* b = nullptr;
    Field* c = nullptr;
    View* plain = nullptr;

    void SetUp() override {
        auto w = std::make_unique<Window>(Rect(0, 0, 40, 10), "Fields");
        // Inserted in creation order a, plain (not selectable), b, c; then a
        // is raised to the front, which must not change the Tab order.
        a = w->Insert(std::make_unique<Field>(Rect(2, 2, 10, 3), "a", log));
        plain = w->Insert(std::make_unique<View>(Rect(2, 3, 10, 4)));
        b = w->Insert(std::make_unique<Field>(Rect(2, 4, 10, 5), "b", log));
        c = w->Insert(std::make_unique<Field>(Rect(2, 6, 10, 7), "c", log));
        // Only c sees the click that selects it, which gives the mouse test one field of each
        // sort.
        c->options |= optFirstClick;
        w->ToFront(a);
        win = h.Desktop().Insert(std::move(w));
        // Inserting the window gives the focus to a and logs it; each test starts from an empty
        // log.
        log.clear();
    }
};

TEST_F(FocusFixture, FirstSelectableChildIsCurrentAndFocused) {
    EXPECT_EQ(win->Current(), a);
    EXPECT_TRUE(a->Focused());
    // A view counts as focused only along with the window that holds it.
    EXPECT_TRUE(win->Focused());
    EXPECT_FALSE(b->Focused());
}

// The plain view lies between a and b in creation order but is no Tab stop. Each move logs the
// loss before the gain, so five moves give ten entries.
TEST_F(FocusFixture, TabAndShiftTabFollowCreationOrderAndWrap) {
    const std::vector<std::pair<uint16_t, Field*>> steps = {
        {keys::tab, b}, {keys::tab, c}, {keys::tab, a}, {keys::shiftTab, c}, {keys::shiftTab, b}};
    for (auto [key, expected] : steps) {
        h.Key(key).Pump();
        EXPECT_EQ(win->Current(), expected) << "after key " << key;
        EXPECT_TRUE(expected->Focused());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"-a", "+b", "-b", "+c", "-c", "+a", "-a", "+c", "-c",
                                             "+b"}));
}

TEST_F(FocusFixture, TabSkipsDisabledAndHiddenViews) {
    // From a, Tab now has to pass both the plain view and b, which leaves c.
    b->StateSet(stateDisabled, true);
    h.Key(keys::tab).Pump();
    EXPECT_EQ(win->Current(), c);
    c->Hide();  // the focused view hides: the focus moves on
    // With b still disabled the search for a new current view wraps round to a. No Pump is needed,
    // since hiding moves the focus at once.
    EXPECT_EQ(win->Current(), a);
}

TEST_F(FocusFixture, ClickMovesFocusFirstAndOnlyFirstClickViewsSeeThePress) {
    // Clicks are given in screen coordinates, so a point inside each field is converted first.
    Point pb = b->ToGlobal({1, 0});
    Point pc = c->ToGlobal({1, 0});
    h.Click(pb.x, pb.y).Pump();
    EXPECT_EQ(win->Current(), b);
    EXPECT_EQ(log, (std::vector<std::string>{"-a", "+b"}));  // the selecting click is eaten
    log.clear();
    h.Click(pc.x, pc.y).Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"-b", "+c", "click c"}));
    log.clear();
    h.Click(pc.x, pc.y).Pump();  // already focused: the field handles the click
    EXPECT_EQ(log, (std::vector<std::string>{"click c"}));
}

TEST_F(FocusFixture, WindowSwitchNotifiesTheFieldsOfBothWindows) {
    std::vector<std::string> log2;
    auto w2 = std::make_unique<Window>(Rect(40, 0, 80, 10), "Other");
    w2->Insert(std::make_unique<Field>(Rect(2, 2, 10, 3), "x", log2));
    Window* second = h.Desktop().Insert(std::move(w2));
    // Inserting a window activates it, so a loses the focus although it is still the current field
    // of its own window. That is why selecting the first window again gives the focus straight
    // back to a.
    EXPECT_EQ(log, (std::vector<std::string>{"-a"}));
    EXPECT_EQ(log2, (std::vector<std::string>{"+x"}));
    EXPECT_TRUE(second->Focused());
    EXPECT_FALSE(win->Focused());
    log.clear();
    log2.clear();
    h.Desktop().WindowSelect(win);
    EXPECT_EQ(log, (std::vector<std::string>{"+a"}));
    EXPECT_EQ(log2, (std::vector<std::string>{"-x"}));
    EXPECT_EQ(h.Desktop().Front(), win);
}

}  // namespace
