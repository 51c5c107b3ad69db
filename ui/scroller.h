// The scroller: a view that shows part of a larger content, scrolled against
// a horizontal and a vertical scroll bar (either may be absent) within set
// limits. The content's top-left cell shown is `delta`; `limit` is the size
// of the content. The bars' ranges follow the limits and the view's size, so
// a resize moves the largest scroll position; the view follows its owner's
// right and bottom edges. Derived views draw the content from `delta`.
#pragma once

#include "ui/scroll_bar.h"
#include "ui/view.h"

namespace ui {

class Scroller : public View {
  public:
    Scroller(const Rect& bounds, ScrollBar* horizontal, ScrollBar* vertical);

    Point Delta() const { return delta_; }
    Point Limit() const { return limit_; }
    ScrollBar* HorizontalBar() const { return hBar_; }
    ScrollBar* VerticalBar() const { return vBar_; }

    // The content size in columns and rows.
    void LimitSet(int columns, int rows);
    // Scroll so that (column, row) of the content is the top-left cell,
    // within the limits.
    void ScrollTo(int column, int row);

    PaletteSpan PaletteGet() const override;
    void HandleEvent(Event& ev) override;
    void BoundsChange(const Rect& bounds) override;

  protected:
    // Called when delta changed (after the redraw was asked for).
    virtual void DeltaChanged() {}

  private:
    void BarsUpdate();
    void DeltaFollow();

    ScrollBar* hBar_;
    ScrollBar* vBar_;
    Point delta_{0, 0};
    Point limit_{0, 0};
    bool updating_ = false;
};

// Palette of a scroller: normal text, selected text (window entries 6 and 7).
namespace ScrollerColour {
inline constexpr uint8_t normal = 1, selected = 2;
}

}  // namespace ui
