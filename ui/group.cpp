// Groups: ownership, z-order, focus, event routing, modal loops.
#include "ui/group.h"

#include <algorithm>
#include <stdexcept>

#include "ui/application.h"
#include "ui/status_line.h"

namespace ui {

namespace {
constexpr uint8_t shadowAttribute = 0x08;
}

Group::Group(const Rect& bounds) : View(bounds) {}

Group::~Group() {
    ChildrenDestroy();
}

// The lists and the current child are cleared before any view is destroyed, so a destructor that
// calls back into the group finds no half-destroyed children. Borrowed views are just dropped from
// the lists.
void Group::ChildrenDestroy() {
    current_ = nullptr;
    zOrder_.clear();
    creation_.clear();
    // Later children first, as they may refer to earlier ones (a label to
    // its control).
    while (!owned_.empty()) owned_.pop_back();
}

void Group::Centre(View& v) const {
    Rect r = v.Bounds();
    int x = r.a.x, y = r.a.y;
    // A view 30 wide in a group 80 wide gets x = 25. One wider than the group gets a negative x
    // and sticks out on both sides.
    if (v.OptionHas(optCentreX)) x = (Size().x - r.Width()) / 2;
    if (v.OptionHas(optCentreY)) y = (Size().y - r.Height()) / 2;
    v.BoundsSetInternal(Rect(x, y, x + r.Width(), y + r.Height()));
}

void Group::Attach(View* v) {
    if (v->Owner()) throw std::logic_error("view inserted twice");
    v->OwnerSetInternal(this);
    Centre(*v);
    // The two lists hold the same views. The end of zOrder_ is the front of the screen and changes
    // with ToFront and ToBack; creation_ keeps the order of insertion, which sets the Tab order
    // and the layout of the data record.
    zOrder_.push_back(v);
    creation_.push_back(v);
    if (StateHas(stateActive)) v->StateSet(stateActive, true);
    // The first child that can be selected becomes current. Later ones leave it alone unless they
    // have optTopSelect.
    if (v->OptionHas(optSelectable) && v->Visible() && !v->StateHas(stateDisabled) &&
        (!current_ || v->OptionHas(optTopSelect)))
        ChildSelect(v);
    DrawView();
}

View* Group::Insert(std::unique_ptr<View> view) {
    if (!view) throw std::logic_error("null view inserted");
    View* v = view.get();
    owned_.push_back(std::move(view));
    Attach(v);
    return v;
}

// The view does not enter owned_, so the caller must keep it alive for as long as it is inserted.
void Group::InsertBorrowed(View& view) {
    Attach(&view);
}

void Group::Detach(View* v) {
    // Done while the view is still a child, so that it loses focus and selection with its owner
    // still set.
    if (current_ == v) ChildSelect(nullptr);
    zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), v), zOrder_.end());
    creation_.erase(std::remove(creation_.begin(), creation_.end(), v), creation_.end());
    v->OwnerSetInternal(nullptr);
    if (v->StateHas(stateActive)) v->StateSet(stateActive, false);
    if (!current_) {
        // The front-most selectable child takes over (the next window).
        for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
            if ((*it)->Selectable()) {
                ChildSelect(*it);
                break;
            }
        }
    }
    DrawView();
}

// Hands ownership back to the caller. Null means the view was borrowed, not that the removal
// failed; a view that is no child throws.
std::unique_ptr<View> Group::Remove(View* view) {
    if (!Contains(view)) throw std::logic_error("removing a view that is not a child");
    Detach(view);
    for (auto it = owned_.begin(); it != owned_.end(); ++it) {
        if (it->get() == view) {
            std::unique_ptr<View> p = std::move(*it);
            owned_.erase(it);
            return p;
        }
    }
    return nullptr;
}

void Group::Destroy(View* view) {
    if (!Contains(view)) return;
    std::unique_ptr<View> p = Remove(view);
    if (!p) return;  // borrowed: the caller still owns it
    *p->LifeToken() = nullptr;
    if (Application* app = ApplicationGet()) app->DestroyLater(std::move(p));
}

bool Group::Contains(const View* view) const {
    return std::find(zOrder_.begin(), zOrder_.end(), view) != zOrder_.end();
}

// Climbs the owners from a view at any depth to the direct child of this group that contains it,
// which may be the view itself. Null when the view lies outside the group or is the group.
View* Group::ChildHolding(const View* view) const {
    for (const View* v = view; v; v = v->Owner())
        if (v->Owner() == this) return const_cast<View*>(v);
    return nullptr;
}

void Group::ToFront(View* view) {
    auto it = std::find(zOrder_.begin(), zOrder_.end(), view);
    if (it == zOrder_.end()) return;
    zOrder_.erase(it);
    zOrder_.push_back(view);
    DrawView();
}

void Group::ToBack(View* view) {
    auto it = std::find(zOrder_.begin(), zOrder_.end(), view);
    if (it == zOrder_.end()) return;
    zOrder_.erase(it);
    zOrder_.insert(zOrder_.begin(), view);
    DrawView();
}

// Searches from the front, so the topmost visible view covering the point wins.
View* Group::ChildAt(Point global) const {
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it)
        if ((*it)->Visible() && (*it)->ContainsGlobal(global)) return *it;
    return nullptr;
}

// Makes a child current, or none when null. The old child loses focus before selection, and the
// new one gains selection before focus, so no child is told it has the focus while unselected.
void Group::ChildSelect(View* view) {
    if (view == current_) return;
    if (view && !Contains(view)) throw std::logic_error("selecting a view that is not a child");
    View* old = current_;
    if (old) {
        if (old->Focused()) old->StateSet(stateFocused, false);
        old->StateSet(stateSelected, false);
    }
    // A focus notification may have moved the focus already.
    if (current_ != old) return;
    current_ = view;
    if (view) {
        view->StateSet(stateSelected, true);
        // In a group without focus the child is merely selected; StateSet passes the focus on when
        // the group gets it. The second test is there because the selection notice may have
        // changed the current child again.
        if (Focused() && current_ == view) view->StateSet(stateFocused, true);
    }
}

// Moves through creation_, wrapping at the ends. False means there was no other selectable child
// to go to.
bool Group::FocusNext(bool forward) {
    const int n = static_cast<int>(creation_.size());
    if (n == 0) return false;
    int start = -1;
    for (int i = 0; i < n; ++i)
        if (creation_[i] == current_) start = i;
    for (int step = 1; step <= n; ++step) {
        // Without a current child the search starts at the first view, or at the last when going
        // backward. Otherwise n is added because a C++ remainder can be negative: from 0 backward
        // among 5, -1 becomes 4.
        int i;
        if (start < 0)
            i = forward ? step - 1 : n - step;
        else
            i = ((start + (forward ? step : -step)) % n + n) % n;
        View* v = creation_[i];
        if (v != current_ && v->Selectable()) {
            v->Select();
            return true;
        }
    }
    return false;
}

View* Group::Broadcast(uint16_t command, void* info) {
    return MessageSend(this, EventKind::broadcast, command, info);
}

// Returns the view that consumed the message, or null when nobody did, so a caller can use a
// broadcast as a question. The receiver stands in when no consumer was recorded.
View* Group::MessageSend(View* receiver, EventKind kind, uint16_t command, void* info) {
    if (!receiver) return nullptr;
    Event ev;
    ev.kind = kind;
    ev.message = {command, info};
    receiver->HandleEvent(ev);
    if (!ev.Empty()) return nullptr;
    return ev.consumer ? ev.consumer : receiver;
}

void Group::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (ev.Empty()) return;

    // A copy: handlers may insert and close views while the event passes.
    const std::vector<View*> children = zOrder_;
    // Compares pointers without following them, so it may be asked about a view that a handler has
    // already destroyed.
    auto still = [this](View* v) { return Contains(v); };

    if (ev.IsMouse()) {
        View* c = ChildAt(ev.mouse.where);
        // A disabled view still hides what lies beneath it: the click is dropped rather than
        // passed to the view behind.
        if (c && !c->StateHas(stateDisabled)) c->HandleEvent(ev);
        return;
    }
    if (ev.IsFocused()) {
        // Disabled children miss key presses but still get the other focused events.
        const bool key = ev.kind == EventKind::keyPress;
        auto deliver = [&](View* c) {
            if (!still(c) || (key && c->StateHas(stateDisabled))) return;
            c->HandleEvent(ev);
        };
        // Pre-processing views see the event first, then the current child, then the
        // post-processing ones, until somebody consumes it. A view may be offered the same event
        // in more than one phase, and phase_ tells which one is running.
        phase_ = Phase::preProcess;
        for (auto it = children.rbegin(); it != children.rend() && !ev.Empty(); ++it)
            if ((*it)->OptionHas(optPreProcess)) deliver(*it);
        phase_ = Phase::focused;
        // Read from current_ now, not from the copy, since a pre-processing view may have moved
        // the focus.
        if (!ev.Empty() && current_) deliver(current_);
        phase_ = Phase::postProcess;
        for (auto it = children.rbegin(); it != children.rend() && !ev.Empty(); ++it)
            if ((*it)->OptionHas(optPostProcess)) deliver(*it);
        phase_ = Phase::focused;
        return;
    }
    // Broadcasts go to disabled and hidden children too, front to back, and stop at the first one
    // that consumes the event.
    if (ev.kind == EventKind::broadcast) {
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (!still(*it)) continue;
            (*it)->HandleEvent(ev);
            if (ev.Empty()) {
                // Records the child so that MessageSend can name it instead of this group.
                if (!ev.consumer) ev.consumer = *it;
                return;
            }
        }
    }
}

void Group::ChildrenDraw(DrawContext& dc) {
    // Back to front, so that nearer views and their shadows paint over those behind.
    for (View* c : zOrder_) {
        if (!c->Visible()) continue;
        const Rect r = c->Bounds();
        DrawContext sub = dc.Sub(*c, r);
        c->Draw(sub);
        if (c->StateHas(stateShadow)) {
            // The shadow lies two columns to the right and one row down. For a child from (10,5)
            // to (30,15) it covers columns 30 and 31 in rows 6 to 15, and columns 12 to 29 in row
            // 15.
            for (int y = r.a.y + 1; y <= r.b.y; ++y)
                for (int x = r.b.x; x < r.b.x + 2; ++x) dc.AttrPut(x, y, shadowAttribute);
            for (int x = r.a.x + 2; x < r.b.x; ++x) dc.AttrPut(x, r.b.y, shadowAttribute);
        }
    }
}

void Group::Draw(DrawContext& dc) {
    ChildrenDraw(dc);
}

void Group::StateSet(uint16_t flag, bool on) {
    // Focus is gained from the outside in and lost from the inside out, so a child is not left
    // focused inside a group without focus. Only the current child is told, whereas the active
    // state goes to all children.
    if (flag == stateFocused) {
        if (on) {
            View::StateSet(flag, on);
            if (current_ && Focused()) current_->StateSet(stateFocused, true);
        } else {
            if (current_ && current_->Focused()) current_->StateSet(stateFocused, false);
            View::StateSet(flag, on);
        }
        return;
    }
    View::StateSet(flag, on);
    if (flag == stateActive) {
        const std::vector<View*> children = zOrder_;
        for (View* c : children) c->StateSet(stateActive, on);
    }
}

void Group::BoundsChange(const Rect& bounds) {
    const Point before = Size();
    View::BoundsChange(bounds);
    const Point delta = Size() - before;
    // A plain move needs no work here, because the children's bounds are relative to the group.
    if (delta.x == 0 && delta.y == 0) return;
    const std::vector<View*> children = zOrder_;
    for (View* c : children) c->OwnerResized(delta);
}

bool Group::Valid(uint16_t command) {
    // Asks the newest child first and stops at the first refusal. Works on a copy and checks
    // membership, as a Valid call may itself insert or remove views.
    const std::vector<View*> order = creation_;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (Contains(*it) && !(*it)->Valid(command)) return false;
    return true;
}

uint16_t Group::HelpContextGet() const {
    // The innermost context that is not 0 wins, so a group's own value serves as the fallback for
    // its children.
    const uint16_t inner = current_ ? current_->HelpContextGet() : 0;
    return inner ? inner : helpContext;
}

size_t Group::DataSize() const {
    size_t n = 0;
    for (const View* c : creation_) n += c->DataSize();
    return n;
}

// The record is the children's data end to end in order of creation, without padding: sizes 2, 0
// and 8 start at offsets 0, 2 and 2. Changing the order of insertion changes the layout.
void Group::DataGet(std::span<uint8_t> out) const {
    if (out.size() < DataSize()) throw std::logic_error("data record too small");
    size_t off = 0;
    for (const View* c : creation_) {
        const size_t n = c->DataSize();
        c->DataGet(out.subspan(off, n));
        off += n;
    }
}

void Group::DataSet(std::span<const uint8_t> in) {
    // Checked before any child is changed, so a short record leaves the group as it was. A longer
    // one is accepted and its tail ignored.
    if (in.size() < DataSize()) throw std::logic_error("data record too small");
    size_t off = 0;
    for (View* c : creation_) {
        const size_t n = c->DataSize();
        c->DataSet(in.subspan(off, n));
        off += n;
    }
    DrawView();
}

uint16_t Group::ExecView(View& view) {
    // The current view before the modal one is inserted (which may select
    // it) gets the focus back afterwards.
    View* saved = current_;
    // A view that already has an owner stays inserted after the loop; only one inserted here is
    // taken out again.
    const bool inserted = view.Owner() == nullptr;
    if (inserted) InsertBorrowed(view);
    return ExecModal(view, saved, inserted);
}

uint16_t Group::ExecView(std::unique_ptr<View> view) {
    View* saved = current_;
    View* v = view.get();
    Insert(std::move(view));
    const uint16_t result = ExecModal(*v, saved, false);
    // The returned pointer is dropped, which destroys the view here. The view may also have been
    // removed during the loop, hence the test.
    if (Contains(v)) Remove(v);
    // Removing the view can make the front-most child current, so the earlier one is selected
    // again. Contains comes before Selectable because saved may have been destroyed meanwhile.
    if (saved && saved != v && Contains(saved) && saved->Selectable()) ChildSelect(saved);
    return result;
}

uint16_t Group::ExecModal(View& view, View* saved, bool removeAfter) {
    Application* app = ApplicationGet();
    if (!app) {
        // The clean-up object below does not exist yet, so the borrowed view has to be taken out
        // by hand before the throw.
        if (removeAfter) Remove(&view);
        throw std::logic_error("modal execution without an application");
    }
    view.StateSet(stateModal, true);
    if (view.OptionHas(optSelectable)) {
        ToFront(&view);
        view.Focus();
    }
    app->ModalPush(&view);
    // Undone on every way out, an exception from inside the loop included,
    // so that no group keeps a view the caller is about to destroy.
    struct Restore {
        Group& group;
        Application& app;
        View& view;
        View* saved;
        bool removeAfter;
        ~Restore() {
            app.ModalPop();
            view.StateSet(stateModal, false);
            // Removal comes before the reselection below, since Detach may choose a current child
            // of its own.
            if (removeAfter && group.Contains(&view)) group.Remove(&view);
            if (saved && saved != &view && group.Contains(saved) && saved->Selectable())
                group.ChildSelect(saved);
        }
    } restore{*this, *app, view, saved, removeAfter};
    return view.Execute();
}

uint16_t Group::Execute() {
    Application* app = ApplicationGet();
    if (!app) throw std::logic_error("modal loop without an application");
    Application::LoopScope scope(*app);
    executing_ = true;
    endState_ = 0;
    // Zero means keep running. EndModal sets the value from inside a handler, and the loop ends
    // once the event in hand has been dealt with.
    while (endState_ == 0) {
        Event ev;
        app->EventGet(ev);
        if (ev.Empty()) continue;
        // The application's own loop skips this filter, as no modal view limits it.
        if (this != app && ev.IsMouse()) {
            // The status line answers clicks in every loop; other mouse
            // events outside a modal view go nowhere.
            StatusLine* sl = app->StatusLineGet();
            if (ev.kind == EventKind::mousePress && sl && sl->Visible() &&
                sl->ContainsGlobal(ev.mouse.where)) {
                sl->HandleEvent(ev);
                continue;
            }
            // Releases outside the view are let through to HandleEvent, unlike other mouse events
            // there.
            if (!ContainsGlobal(ev.mouse.where) && ev.kind != EventKind::mouseRelease) {
                EventUnhandled(ev);
                continue;
            }
        }
        HandleEvent(ev);
        if (!ev.Empty()) EventUnhandled(ev);
    }
    executing_ = false;
    const uint16_t result = endState_;
    endState_ = 0;
    return result;
}

void Group::EndModal(uint16_t command) {
    // Ends this group's own loop if one is running; otherwise the request is left to the base
    // class.
    if (executing_ && StateHas(stateModal)) {
        // A command of 0 would look like "keep running" to Execute and the loop would not end, so
        // it becomes cmCancel.
        endState_ = command == 0 ? cmCancel : command;
        return;
    }
    View::EndModal(command);
}

}  // namespace ui
