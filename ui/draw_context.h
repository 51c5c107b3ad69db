// Drawing into the screen on behalf of one view: coordinates are the view's
// own (0, 0 its top-left cell), everything is clipped to what the view may
// show, and colour indexes are mapped through the view's palettes.
#pragma once

#include <cstdint>
#include <string_view>

#include "ui/geometry.h"
#include "ui/screen.h"

namespace ui {

class View;

class DrawContext {
  public:
    // origin: the view's top-left cell on the screen; clip: the screen cells
    // the view may touch.
    DrawContext(Screen& screen, const View& view, Point origin, Rect clip);

    const View& ViewGet() const { return view_; }
    Screen& ScreenGet() { return screen_; }
    Point Origin() const { return origin_; }
    // The screen cells this context may touch.
    Rect Clip() const { return clip_; }

    // The attribute byte for a colour index of the view's palette.
    uint8_t Colour(uint8_t index) const;

    void Put(int x, int y, uint8_t ch, uint8_t attr);
    // Change only the attribute of a cell (shadows, highlights).
    void AttrPut(int x, int y, uint8_t attr);
    // A cell as drawn so far; a blank for cells outside the clip.
    Cell Get(int x, int y) const;
    // A run of code page 437 characters; returns the number of columns.
    int Text(int x, int y, std::string_view text, uint8_t attr);
    // A text with ~ marks: the characters between two marks in markAttr.
    int TextMarked(int x, int y, std::string_view text, uint8_t attr, uint8_t markAttr);
    void Fill(const Rect& r, uint8_t ch, uint8_t attr);
    // Repeat a character along a row.
    void Row(int x, int y, int count, uint8_t ch, uint8_t attr);

    // A context for a child view at local bounds r.
    DrawContext Sub(const View& child, const Rect& r) const;

  private:
    Screen& screen_;
    const View& view_;
    Point origin_;
    Rect clip_;
};

// Width of a text with ~ marks, the marks not counted.
int MarkedTextWidth(std::string_view text);
// The upper-case shortcut letter of a text with ~ marks (the first character
// between marks), 0 when it has none.
char MarkedTextShortcut(std::string_view text);
// The text without its ~ marks.
std::string MarkedTextPlain(std::string_view text);

}  // namespace ui
