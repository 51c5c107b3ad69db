/*
 * Keeps the scroll position and the values of the two bars in step, in both directions. A bar's
 * broadcast reaches HandleEvent, and DeltaFollow takes over its value; LimitSet, ScrollTo and a
 * resize push the position out to the bars instead. During that push updating_ is set, so the
 * bars' own broadcasts are not taken for user moves while only one bar is up to date.
 */
#include "ui/scroller.h"

#include <algorithm>

namespace ui {

namespace {
constexpr uint8_t scrollerPalette[] = {6, 7};
}

Scroller::Scroller(const Rect& bounds, ScrollBar* horizontal, ScrollBar* vertical)
    : View(bounds), hBar_(horizontal), vBar_(vertical) {
    growMode = growRight | growBottom;
    options |= optSelectable;
}

PaletteSpan Scroller::PaletteGet() const {
    return scrollerPalette;
}

void Scroller::LimitSet(int columns, int rows) {
    limit_ = {std::max(0, columns), std::max(0, rows)};
    BarsUpdate();
}

void Scroller::ScrollTo(int column, int row) {
    // Content of 100 rows in a view of 20 scrolls to row 80 at most; content smaller than the view
    // stays at 0.
    const int maxX = std::max(0, limit_.x - Size().x);
    const int maxY = std::max(0, limit_.y - Size().y);
    column = std::clamp(column, 0, maxX);
    row = std::clamp(row, 0, maxY);
    updating_ = true;
    if (hBar_) hBar_->ValueSet(column);
    if (vBar_) vBar_->ValueSet(row);
    updating_ = false;
    const Point target{column, row};
    // Both axes are compared at once, so a diagonal move gives one redraw and one DeltaChanged.
    if (target != delta_) {
        delta_ = target;
        DrawView();
        DeltaChanged();
    }
}

void Scroller::BarsUpdate() {
    const int maxX = std::max(0, limit_.x - Size().x);
    const int maxY = std::max(0, limit_.y - Size().y);
    updating_ = true;
    // A page is one cell less than the view, so a view of 20 rows moves by 19 and keeps one row in
    // sight.
    if (hBar_) hBar_->ParamsSet(delta_.x, 0, maxX, std::max(1, Size().x - 1), 1);
    if (vBar_) vBar_->ParamsSet(delta_.y, 0, maxY, std::max(1, Size().y - 1), 1);
    updating_ = false;
    // The limits may have moved under the position.
    ScrollTo(std::min(delta_.x, maxX), std::min(delta_.y, maxY));
}

void Scroller::DeltaFollow() {
    Point target = delta_;
    if (hBar_) target.x = hBar_->Value();
    if (vBar_) target.y = vBar_->Value();
    if (target != delta_) {
        delta_ = target;
        DrawView();
        DeltaChanged();
    }
}

void Scroller::BoundsChange(const Rect& bounds) {
    View::BoundsChange(bounds);
    BarsUpdate();
}

void Scroller::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (ev.kind == EventKind::broadcast && ev.message.command == cmScrollBarChanged) {
        if (!updating_ && ev.message.info != nullptr &&
            (ev.message.info == hBar_ || ev.message.info == vBar_))
            DeltaFollow();
        return;
    }
    if (ev.kind == EventKind::mouseWheel) {
        if (vBar_)
            vBar_->WheelScroll(ev.mouse.wheel);
        else if (hBar_)
            hBar_->WheelScroll(ev.mouse.wheel);
        ev.Consume(this);
    }
}

}  // namespace ui
