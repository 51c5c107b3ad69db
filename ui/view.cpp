// The basic view: geometry, state, colours, default event handling.
#include "ui/view.h"

#include <algorithm>
#include <stdexcept>

#include "ui/application.h"
#include "ui/group.h"

namespace ui {

View::View(const Rect& bounds) : bounds_(bounds), life_(std::make_shared<View*>(this)) {}

// Holders of the shared token can outlive the view; they read null from here on.
View::~View() {
    *life_ = nullptr;
}

// Without an owner there is no size to stay within, so a large fixed maximum stands in.
void View::SizeLimits(Point& minimum, Point& maximum) const {
    minimum = {0, 0};
    maximum = owner_ ? owner_->Size() : Point{32767, 32767};
}

void View::BoundsChange(const Rect& bounds) {
    Point mn, mx;
    SizeLimits(mn, mx);
    Rect r = bounds;
    // The left edge stays and the right one gives way: a width of 50 in an owner 40 wide becomes
    // 40. The inner max keeps the upper bound from falling below the lower, which std::clamp does
    // not allow.
    r.b.x = r.a.x + std::clamp(r.Width(), mn.x, std::max(mn.x, mx.x));
    r.b.y = r.a.y + std::clamp(r.Height(), mn.y, std::max(mn.y, mx.y));
    bounds_ = r;
    DrawView();
}

void View::MoveTo(int x, int y) {
    BoundsChange(Rect(x, y, x + bounds_.Width(), y + bounds_.Height()));
}

void View::GrowTo(int width, int height) {
    BoundsChange(Rect(bounds_.a.x, bounds_.a.y, bounds_.a.x + width, bounds_.a.y + height));
}

// Both edges of an axis together move the view, one alone resizes it. With delta.x = 5, a view
// from 10 to 20 becomes 15 to 25 with growLeft and growRight, but 10 to 25 with growRight only.
void View::OwnerResized(Point delta) {
    Rect r = bounds_;
    if (growMode & growLeft) r.a.x += delta.x;
    if (growMode & growRight) r.b.x += delta.x;
    if (growMode & growTop) r.a.y += delta.y;
    if (growMode & growBottom) r.b.y += delta.y;
    if (r != bounds_) BoundsChange(r);
}

Point View::ToGlobal(Point local) const {
    Point p = local + bounds_.a;
    for (const Group* g = owner_; g; g = g->Owner()) p = p + g->Origin();
    return p;
}

Point View::ToLocal(Point global) const {
    Point origin = ToGlobal({0, 0});
    return global - origin;
}

void View::StateSet(uint16_t flag, bool on) {
    const bool was = StateHas(flag);
    if (on)
        state |= flag;
    else
        state &= ~flag;
    // Setting the flag to the value it already has sends no notices; the state bit is already
    // updated when the hooks run.
    if (flag == stateFocused && was != on) {
        if (on)
            FocusGained();
        else
            FocusLost();
        // The siblings hear of it (a label lights up with its control).
        if (owner_)
            Group::MessageSend(owner_, EventKind::broadcast,
                               on ? cmFocusGainedNotice : cmFocusLostNotice, this);
    }
    if (flag == stateVisible || flag == stateDisabled) {
        // Runs after the bit has changed, so Selectable() gives the new answer: a current view
        // just hidden or disabled hands its place on.
        if (owner_ && !Selectable() && owner_->Current() == this) owner_->FocusNext(true);
    }
    DrawView();
}

void View::Show() {
    if (!Visible()) StateSet(stateVisible, true);
}

void View::Hide() {
    if (Visible()) StateSet(stateVisible, false);
}

void View::Select() {
    if (!owner_ || !OptionHas(optSelectable)) return;
    // Reordering comes before selection, so the view is already in front when it becomes current.
    if (OptionHas(optTopSelect)) owner_->ToFront(this);
    owner_->ChildSelect(this);
}

void View::Focus() {
    // The owner takes the focus first, so that this view is then selected inside a focused group.
    if (owner_) owner_->Focus();
    Select();
}

// Indexes count from 1, and each palette on the way up translates the result of the one below. If
// index 2 finds 7 in this view's palette, the owner's palette is asked for its entry 7. An empty
// palette passes the index on unchanged; an index past the end, or a 0 at any lookup inside the
// loop, gives errorAttribute.
uint8_t View::ColourMap(uint8_t index) const {
    if (index == 0) return errorAttribute;
    const View* v = this;
    while (v) {
        PaletteSpan p = v->PaletteGet();
        if (!p.empty()) {
            if (index > p.size()) return errorAttribute;
            index = p[index - 1];
            if (index == 0) return errorAttribute;
        }
        if (!v->owner_) {
            // Reached the top: an application's palette gives attributes; a
            // view that is not inserted anywhere borrows the application's.
            if (dynamic_cast<const Application*>(v)) return index;
            const Application* app = Application::Current();
            if (!app) return errorAttribute;
            PaletteSpan ap = app->PaletteGet();
            return index <= ap.size() ? ap[index - 1] : errorAttribute;
        }
        v = v->owner_;
    }
    return errorAttribute;
}

void View::Draw(DrawContext& dc) {
    dc.Fill(Extent(), ' ', dc.Colour(1));
}

void View::DrawView() {}

void View::HandleEvent(Event& ev) {
    if (ev.kind == EventKind::mousePress && OptionHas(optSelectable) && !StateHas(stateSelected) &&
        !StateHas(stateDisabled)) {
        // A view that is already selected skips this branch, so its presses stay in ev for the
        // derived handler.
        Focus();
        if (!OptionHas(optFirstClick)) ev.Consume(this);
    }
}

// Blocks in a nested event loop until a mouse event decides the answer; events of other kinds are
// fetched and dropped. Without an application it returns false at once, leaving ev as it was.
bool View::MouseTrack(Event& ev) {
    Application* app = ApplicationGet();
    if (!app) return false;
    Application::LoopScope scope(*app);
    for (;;) {
        app->EventGet(ev);
        switch (ev.kind) {
            case EventKind::mouseRelease:
                return false;
            case EventKind::mouseDrag:
                return true;
            case EventKind::mouseMove:
                return false;  // no button held any more
            default:
                break;
        }
    }
}

bool View::MouseTrackRepeat(Event& ev, int intervalMs) {
    Application* app = ApplicationGet();
    if (!app) return false;
    Application::LoopScope scope(*app);
    // Puts the old idle interval back on every way out of the function, an exception included.
    struct Interval {
        Application& app;
        int saved;
        ~Interval() { app.IdleIntervalSet(saved); }
    } interval{*app, app->IdleInterval()};
    app->IdleIntervalSet(intervalMs);
    // Fetching overwrites ev, so the caller's last mouse event is kept here to supply the position
    // for a repeat. The caller must therefore pass in the press or drag it is handling.
    const Event last = ev;
    for (;;) {
        app->EventGet(ev);
        switch (ev.kind) {
            case EventKind::nothing:
                // No input for a while: the button is still down.
                ev = last;
                ev.kind = EventKind::mouseDrag;
                return true;
            case EventKind::mouseRelease:
                return false;
            case EventKind::mouseDrag:
                return true;
            case EventKind::mouseMove:
                return false;
            default:
                break;
        }
    }
}

void View::EventPut(const Event& ev) {
    if (Application* app = ApplicationGet()) app->EventPut(ev);
}

uint16_t View::Execute() {
    return cmCancel;
}

void View::EndModal(uint16_t command) {
    // The innermost modal group above this view ends.
    for (Group* g = owner_; g; g = g->Owner()) {
        // The search starts at the owner, so a modal group calling this base version ends a loop
        // around it, not its own.
        if (g->StateHas(stateModal)) {
            g->EndModal(command);
            return;
        }
    }
    // No loop above: the application's own, if it runs (and not this view itself).
    Application* app = ApplicationGet();
    // The check against this keeps an application that reaches this base version from calling its
    // own EndModal again.
    if (app && app != this && app->Executing()) app->EndModal(command);
}

// Climbs to the topmost owner; if that is not an application, as for a view not yet inserted, the
// current one is used, which may be null.
Application* View::ApplicationGet() const {
    const View* v = this;
    while (v->owner_) v = v->owner_;
    if (auto* app = dynamic_cast<const Application*>(v)) return const_cast<Application*>(app);
    return Application::Current();
}

bool View::CommandEnabled(uint16_t command) {
    Application* app = Application::Current();
    // With no application running, every command counts as enabled.
    return !app || app->CommandIsEnabled(command);
}

}  // namespace ui
