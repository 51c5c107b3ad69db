// Windows: frame, colours, closing, zooming, keyboard move.
#include "ui/window.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/frame.h"

namespace ui {

namespace {
constexpr uint8_t bluePalette[] = {8, 9, 10, 11, 12, 13, 14, 15};
constexpr uint8_t cyanPalette[] = {16, 17, 18, 19, 20, 21, 22, 23};
constexpr uint8_t grayPalette[] = {24, 25, 26, 27, 28, 29, 30, 31};
}  // namespace

Window::Window(const Rect& bounds, std::string title_, int number_)
    : Group(bounds), title(std::move(title_)), number(number_) {
    options |= optSelectable | optTopSelect | optFirstClick;
    state |= stateShadow;
    // Insert takes over ownership of the frame, so frame_ is a plain pointer that the window must
    // not delete.
    auto f = std::make_unique<Frame>(Extent());
    frame_ = Insert(std::move(f));
}

// The span refers to the static arrays above, so it stays usable after the call. A scheme value
// outside the enum falls through to blue.
PaletteSpan Window::PaletteGet() const {
    switch (scheme) {
        case WindowScheme::cyan:
            return cyanPalette;
        case WindowScheme::gray:
            return grayPalette;
        case WindowScheme::blue:
            break;
    }
    return bluePalette;
}

void Window::SizeLimits(Point& minimum, Point& maximum) const {
    View::SizeLimits(minimum, maximum);
    // Only the minimum is replaced; the maximum stays as View computed it.
    minimum = {16, 6};
}

void Window::StateSet(uint16_t flag, bool on) {
    Group::StateSet(flag, on);
    // Active follows focus. The test is for equality, so a mask combining stateFocused with other
    // bits would not update stateActive.
    if (flag == stateFocused) Group::StateSet(stateActive, on);
}

std::string Window::TitleGet(int maxWidth) const {
    if (maxWidth <= 0) return {};
    // The early return for widths of zero or less keeps a negative number from becoming a huge
    // size_t here. The cut counts bytes: width 5 turns "Untitled" into "Untit".
    return title.size() > static_cast<size_t>(maxWidth) ? title.substr(0, maxWidth) : title;
}

void Window::Close() {
    if (Valid(cmWindowClose)) CloseNow();
}

void Window::CloseNow() {
    // A modal window is not destroyed here; only its loop is ended. A window without an owner is
    // left untouched.
    if (StateHas(stateModal)) {
        EndModal(cmCancel);
        return;
    }
    if (Owner()) Owner()->Destroy(this);
}

void Window::Zoom() {
    if (!Owner()) return;
    const Rect full = Owner()->Extent();
    // The current bounds, not a flag, decide the direction. A window at 10,5..40,15 in an 80x25
    // owner is saved and enlarged; the next call finds it full size and puts it back. One created
    // at full size has an empty zoomRect_, so nothing happens.
    if (Bounds() != full) {
        zoomRect_ = Bounds();
        zoomGrow_ = growMode;
        growMode = growRight | growBottom;  // a zoomed window follows its owner's size
        BoundsChange(full);
    } else if (!zoomRect_.Empty()) {
        growMode = zoomGrow_;
        BoundsChange(zoomRect_);
    }
}

void Window::KeyboardMove() {
    Application* app = ApplicationGet();
    if (!app || !Owner()) return;
    const Rect start = Bounds();
    Application::LoopScope scope(*app);
    state |= stateDragging;
    for (;;) {
        Event ev;
        app->EventGet(ev);
        // Events other than key presses are fetched and dropped, so they have no effect until the
        // move ends.
        if (ev.kind != EventKind::keyPress) continue;
        Rect r = Bounds();
        const Point ownerSize = Owner()->Size();
        bool done = false;
        switch (ev.key.code) {
            case keys::left:
                r = r.Moved(-1, 0);
                break;
            case keys::right:
                r = r.Moved(1, 0);
                break;
            case keys::up:
                r = r.Moved(0, -1);
                break;
            case keys::down:
                r = r.Moved(0, 1);
                break;
            case keys::shiftLeft:
                if (flags & windowGrow) r.b.x -= 1;
                break;
            case keys::shiftRight:
                if (flags & windowGrow) r.b.x += 1;
                break;
            case keys::shiftUp:
                if (flags & windowGrow) r.b.y -= 1;
                break;
            case keys::shiftDown:
                if (flags & windowGrow) r.b.y += 1;
                break;
            case keys::enter:
                done = true;
                break;
            case keys::esc:
                // The starting bounds still pass through the limits below, and done is tested only
                // after BoundsChange, so the restore takes effect.
                r = start;
                done = true;
                break;
            default:
                break;
        }
        // Keep the top row on the owner and part of the window visible.
        if (r.a.y < 0) r = r.Moved(0, -r.a.y);
        if (r.a.y > ownerSize.y - 1) r = r.Moved(0, ownerSize.y - 1 - r.a.y);
        // The right edge is exclusive: with b.x at 1 the window shifts right by 1, leaving columns
        // 0 and 1 showing. Likewise, in an 80-column owner a.x stops at 78.
        if (r.b.x < 2) r = r.Moved(2 - r.b.x, 0);
        if (r.a.x > ownerSize.x - 2) r = r.Moved(ownerSize.x - 2 - r.a.x, 0);
        if (r != Bounds()) BoundsChange(r);
        if (done) break;
    }
    state &= ~stateDragging;
}

void Window::HandleEvent(Event& ev) {
    Group::HandleEvent(ev);
    if (ev.kind == EventKind::command) {
        // A command without info applies to whichever window receives it; otherwise info must
        // point to this window.
        const bool forMe = ev.message.info == nullptr || ev.message.info == this;
        switch (ev.message.command) {
            case cmWindowClose:
                if ((flags & windowClose) && forMe) {
                    // The event is consumed before closing, since Close may hand this window over
                    // for destruction; no member is touched afterwards.
                    ev.Consume(this);
                    if (StateHas(stateModal))
                        EndModal(cmCancel);
                    else
                        Close();
                }
                break;
            case cmWindowZoom:
                if ((flags & windowZoom) && forMe) {
                    ev.Consume(this);
                    Zoom();
                }
                break;
            case cmWindowMove:
                if ((flags & (windowMove | windowGrow)) && forMe) {
                    ev.Consume(this);
                    KeyboardMove();
                }
                break;
            default:
                break;
        }
    } else if (ev.kind == EventKind::keyPress) {
        if (ev.key.code == keys::tab) {
            FocusNext(true);
            ev.Consume(this);
        } else if (ev.key.code == keys::shiftTab) {
            FocusNext(false);
            ev.Consume(this);
        } else if (ev.key.code == keys::CtrlF(5) && (flags & (windowMove | windowGrow))) {
            ev.Consume(this);
            KeyboardMove();
        }
    }
}

void WindowKeepInView(Window& window, Point before, Point after) {
    const Rect r = window.Bounds();
    int dx = 0, dy = 0;
    // With the width shrinking from 80 to 60, a window spanning 40..70 gets max(0, 60 - 30) - 40 =
    // -10 and lands at 30..60. One wider than the new owner stops at column 0. The outer min
    // prevents any shift to the right, so a window already hanging over the left edge stays there.
    if ((r.b.x > after.x && r.b.x <= before.x) || r.a.x > after.x - 2)
        dx = std::min(0, std::max(0, after.x - r.Width()) - r.a.x);
    if ((r.b.y > after.y && r.b.y <= before.y) || r.a.y > after.y - 1)
        dy = std::min(0, std::max(0, after.y - r.Height()) - r.a.y);
    if (dx || dy) window.MoveTo(r.a.x + dx, r.a.y + dy);
}

}  // namespace ui
