// Scroll bars: vertical (one column wide) or horizontal (one row high), with
// an arrow at each end, the page areas and the thumb. A bar holds a value
// within a range; clicks on the arrows move it by the arrow step, clicks on a
// page area by the page step (both repeat while the button is held there),
// the thumb can be dragged, and the mouse wheel moves it by three arrow
// steps. When asked to, the bar also takes the scrolling keys that the
// focused view leaves (post-process): a vertical bar Up, Down, PgUp, PgDn,
// Ctrl+PgUp and Ctrl+PgDn; a horizontal bar Left, Right, Ctrl+Left,
// Ctrl+Right (page), Home and End.
//
// Every change of the value is broadcast to the bar's owner as
// cmScrollBarChanged with the bar as info, so that the view it scrolls
// follows; a press on the bar is first broadcast as cmScrollBarClicked.
#pragma once

#include "ui/view.h"

namespace ui {

inline constexpr uint16_t cmScrollBarChanged = 90;
inline constexpr uint16_t cmScrollBarClicked = 91;

// Palette of a scroll bar: page area, arrows, thumb (window and dialog
// entries 4 and 5).
namespace ScrollBarColour {
inline constexpr uint8_t page = 1, arrows = 2, thumb = 3;
}

class ScrollBar : public View {
  public:
    explicit ScrollBar(const Rect& bounds);

    bool Vertical() const { return vertical_; }
    int Value() const { return value_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int PageStep() const { return pageStep_; }
    int ArrowStep() const { return arrowStep_; }

    // Sets everything at once; the value is kept within the range and a
    // change of the value is broadcast.
    void ParamsSet(int value, int minimum, int maximum, int pageStep, int arrowStep);
    void ValueSet(int value);
    void RangeSet(int minimum, int maximum);
    void StepSet(int pageStep, int arrowStep);

    // Take the scrolling keys that the focused view leaves.
    void KeysHandle(bool on);
    bool KeysHandled() const { return OptionHas(optPostProcess); }

    // Wheel movement: negative scrolls back (up or left).
    void WheelScroll(int notches);
    // Where the thumb stands, counted from the first cell after the arrow.
    int ThumbPosition() const;

    PaletteSpan PaletteGet() const override;
    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;

    // The characters: back arrow, forward arrow, page area, thumb.
    struct Chars {
        uint8_t back, forward, page, thumb;
    };

  protected:
    // Called after every change of the value, before the broadcast.
    virtual void ValueChanged() {}

  private:
    enum class Part { none, backArrow, forwardArrow, backPage, forwardPage, thumb };
    Part PartAt(int position) const;
    // The track length (cells between the arrows).
    int TrackLength() const;
    int Position(Point local) const { return vertical_ ? local.y : local.x; }
    int ValueAt(int position) const;
    bool KeyHandle(uint16_t code);
    void Notify();

    bool vertical_;
    int value_ = 0;
    int minimum_ = 0;
    int maximum_ = 0;
    int pageStep_ = 1;
    int arrowStep_ = 1;
};

class Group;

// The standard bar of a window or dialog: vertical along the right side of
// the frame, horizontal along the bottom, inserted into `window`. With
// `keys` the bar takes the scrolling keys.
ScrollBar* StandardScrollBarAdd(Group& window, bool vertical, bool keys);

}  // namespace ui
