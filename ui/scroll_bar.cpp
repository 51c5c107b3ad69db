/*
 * Keeps a value within a range and turns keys, wheel and mouse presses into changes of it. Each of
 * the setters ends in ParamsSet, which clamps, stores, redraws and then notifies. The track is the
 * bar's length less its two arrows; ThumbPosition maps the value to a track cell and ValueAt maps
 * a cell to a value. Draw and PartAt both place the thumb with ThumbPosition, so a press meets the
 * part that is seen there.
 */
#include "ui/scroll_bar.h"

#include <algorithm>

#include "ui/group.h"

namespace ui {

namespace {

constexpr uint8_t scrollBarPalette[] = {4, 5, 5};
constexpr ScrollBar::Chars verticalChars{0x1E, 0x1F, 0xB1, 0xFE};
constexpr ScrollBar::Chars horizontalChars{0x11, 0x10, 0xB1, 0xFE};
constexpr int wheelLines = 3;
// A held arrow or page area: the first repeat, then the next ones.
constexpr int repeatDelayMs = 300;
constexpr int repeatIntervalMs = 60;

}  // namespace

// The direction is taken from the width once, here; a later resize does not change it. The grow
// mode moves both long sides together, which keeps the bar's thickness, and stretches it at the
// far end.
ScrollBar::ScrollBar(const Rect& bounds) : View(bounds), vertical_(bounds.Width() == 1) {
    growMode = vertical_ ? (growLeft | growRight | growBottom) : (growTop | growRight | growBottom);
}

PaletteSpan ScrollBar::PaletteGet() const {
    return scrollBarPalette;
}

// A range given the wrong way round shrinks to its minimum: value 7 with the range 5 to 2 becomes
// value 5 in the range 5 to 5.
void ScrollBar::ParamsSet(int value, int minimum, int maximum, int pageStep, int arrowStep) {
    maximum = std::max(minimum, maximum);
    value = std::clamp(value, minimum, maximum);
    const bool changed = value != value_;
    // New steps alone change nothing that is drawn, so they cause no redraw.
    const bool differs = changed || minimum != minimum_ || maximum != maximum_;
    minimum_ = minimum;
    maximum_ = maximum;
    // A step of at least 1 keeps the arrows and page areas working when a caller passes 0 or less.
    pageStep_ = std::max(1, pageStep);
    arrowStep_ = std::max(1, arrowStep);
    value_ = value;
    if (differs) DrawView();
    // Comes last, so that a receiver reading the bar finds the new value, range and steps.
    if (changed) Notify();
}

void ScrollBar::ValueSet(int value) {
    ParamsSet(value, minimum_, maximum_, pageStep_, arrowStep_);
}

// Narrowing the range can pull the value in, and that is notified like any other change.
void ScrollBar::RangeSet(int minimum, int maximum) {
    ParamsSet(value_, minimum, maximum, pageStep_, arrowStep_);
}

void ScrollBar::StepSet(int pageStep, int arrowStep) {
    ParamsSet(value_, minimum_, maximum_, pageStep, arrowStep);
}

void ScrollBar::KeysHandle(bool on) {
    if (on)
        options |= optPostProcess;
    else
        options &= ~optPostProcess;
}

// A bar without an owner still calls ValueChanged; only the broadcast is left out.
void ScrollBar::Notify() {
    ValueChanged();
    if (Group* g = Owner()) g->Broadcast(cmScrollBarChanged, this);
}

int ScrollBar::TrackLength() const {
    return std::max(0, (vertical_ ? Size().y : Size().x) - 2);
}

// Scales the value to the track and rounds to the nearest cell. With the range 0 to 100, value 50
// and a track of 10 cells, (50 * 9 + 50) / 100 gives cell 5; value 100 gives cell 9, the last one.
int ScrollBar::ThumbPosition() const {
    const int track = TrackLength();
    // An empty range would divide by zero below, and a single cell leaves the thumb no choice.
    if (track <= 1 || maximum_ <= minimum_) return 0;
    const long span = maximum_ - minimum_;
    return static_cast<int>(((value_ - minimum_) * long(track - 1) + span / 2) / span);
}

// Goes from a track cell to a value, also rounded. In the example of ThumbPosition, cell 5 gives
// (5 * 100 + 4) / 9 = 56, so with more values than cells the two do not lead back to the same
// value.
int ScrollBar::ValueAt(int position) const {
    const int track = TrackLength();
    if (track <= 1) return minimum_;
    // A drag beyond either end of the track gives the minimum or the maximum.
    position = std::clamp(position, 0, track - 1);
    const long span = maximum_ - minimum_;
    return minimum_ + static_cast<int>((position * span + (track - 1) / 2) / (track - 1));
}

// The ends are tested before the thumb, because ThumbPosition returns 0 even without a track. A
// bar of length 1 is all back arrow, as Draw shows it.
ScrollBar::Part ScrollBar::PartAt(int position) const {
    const int length = vertical_ ? Size().y : Size().x;
    if (position < 0 || position >= length) return Part::none;
    if (position == 0) return Part::backArrow;
    if (position == length - 1) return Part::forwardArrow;
    const int thumb = 1 + ThumbPosition();
    if (position == thumb) return Part::thumb;
    return position < thumb ? Part::backPage : Part::forwardPage;
}

void ScrollBar::Draw(DrawContext& dc) {
    const Chars& c = vertical_ ? verticalChars : horizontalChars;
    const uint8_t page = dc.Colour(ScrollBarColour::page);
    const uint8_t arrows = dc.Colour(ScrollBarColour::arrows);
    const uint8_t thumb = dc.Colour(ScrollBarColour::thumb);
    const int length = vertical_ ? Size().y : Size().x;
    auto put = [&](int at, uint8_t ch, uint8_t attr) {
        if (vertical_)
            dc.Put(0, at, ch, attr);
        else
            dc.Put(at, 0, ch, attr);
    };
    // The page area fills the whole track first; the thumb is then drawn over it.
    for (int i = 1; i < length - 1; ++i) put(i, c.page, page);
    if (length > 0) put(0, c.back, arrows);
    if (length > 1) put(length - 1, c.forward, arrows);
    if (TrackLength() > 0) put(1 + ThumbPosition(), c.thumb, thumb);
}

void ScrollBar::WheelScroll(int notches) {
    ValueSet(value_ + notches * wheelLines * arrowStep_);
}

bool ScrollBar::KeyHandle(uint16_t code) {
    int target = value_;
    if (vertical_) {
        switch (code) {
            case keys::up:
                target -= arrowStep_;
                break;
            case keys::down:
                target += arrowStep_;
                break;
            case keys::pageUp:
                target -= pageStep_;
                break;
            case keys::pageDown:
                target += pageStep_;
                break;
            case keys::ctrlPageUp:
                target = minimum_;
                break;
            case keys::ctrlPageDown:
                target = maximum_;
                break;
            default:
                return false;
        }
    } else {
        switch (code) {
            case keys::left:
                target -= arrowStep_;
                break;
            case keys::right:
                target += arrowStep_;
                break;
            case keys::ctrlLeft:
                target -= pageStep_;
                break;
            case keys::ctrlRight:
                target += pageStep_;
                break;
            case keys::home:
                target = minimum_;
                break;
            case keys::end:
                target = maximum_;
                break;
            default:
                return false;
        }
    }
    // The key counts as handled even when the value is already at its end and does not move, so it
    // is not offered further.
    ValueSet(target);
    return true;
}

void ScrollBar::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    switch (ev.kind) {
        case EventKind::mouseWheel:
            WheelScroll(ev.mouse.wheel);
            ev.Consume(this);
            return;
        case EventKind::keyPress:
            // A hidden or disabled bar leaves the key unconsumed.
            if (KeysHandled() && Visible() && !StateHas(stateDisabled) && KeyHandle(ev.key.code))
                ev.Consume(this);
            return;
        case EventKind::mousePress: {
            if (Group* g = Owner()) g->Broadcast(cmScrollBarClicked, this);
            // The part is settled at the press; what follows depends on it, not on where the mouse
            // goes later.
            const Part part = PartAt(Position(ToLocal(ev.mouse.where)));
            auto step = [&](Part p) {
                switch (p) {
                    case Part::backArrow:
                        ValueSet(value_ - arrowStep_);
                        break;
                    case Part::forwardArrow:
                        ValueSet(value_ + arrowStep_);
                        break;
                    case Part::backPage:
                        ValueSet(value_ - pageStep_);
                        break;
                    case Part::forwardPage:
                        ValueSet(value_ + pageStep_);
                        break;
                    default:
                        break;
                }
            };
            if (part == Part::thumb) {
                // Tracking works on a copy, so the event consumed at the end is still the press.
                Event track = ev;
                bool more;
                do {
                    more = MouseTrack(track);
                    // Checked after the last MouseTrack as well, so the place of the release also
                    // sets the value. The position less 1 skips the back arrow: bar cell 6 is
                    // track cell 5.
                    if (track.kind == EventKind::mouseDrag || track.kind == EventKind::mouseRelease)
                        ValueSet(ValueAt(Position(ToLocal(track.mouse.where)) - 1));
                } while (more);
            } else if (part != Part::none) {
                // The first step comes at once, before any pause.
                step(part);
                Event track = ev;
                // Holding the button on an arrow or a page area repeats the
                // step, after a pause and then steadily, even while the mouse
                // is held still, as long as it stays on that part (a page
                // area stops where the thumb reaches the mouse).
                int interval = repeatDelayMs;
                while (MouseTrackRepeat(track, interval)) {
                    interval = repeatIntervalMs;
                    // Leaving the part only suspends the steps; they go on when the mouse returns
                    // with the button still held.
                    if (PartAt(Position(ToLocal(track.mouse.where))) == part) step(part);
                }
            }
            ev.Consume(this);
            return;
        }
        default:
            return;
    }
}

// Leaves the corners of the frame free: in a window of 40 by 20 the vertical bar covers column 39,
// rows 1 to 18, and the horizontal one row 19, columns 2 to 37. The window takes ownership of the
// bar, and the pointer returned is only for access.
ScrollBar* StandardScrollBarAdd(Group& window, bool vertical, bool keys) {
    const Point size = window.Size();
    const Rect r = vertical ? Rect(size.x - 1, 1, size.x, size.y - 1)
                            : Rect(2, size.y - 1, size.x - 2, size.y);
    auto bar = std::make_unique<ScrollBar>(r);
    bar->KeysHandle(keys);
    return window.Insert(std::move(bar));
}

}  // namespace ui
