// A scroller over lines of text that it owns: each line is kept as given (an
// empty slot draws as blanks), as many as the owner adds. Rows past the last
// line and columns past a line's end are blank in the viewer's normal colour.
// Variants set their own scroll limits; the limits never shrink below what
// they set, and grow with the line count when the owner asks for it, so every
// line can be scrolled to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/scroller.h"

namespace ui {

class TextLineViewer : public Scroller {
  public:
    TextLineViewer(const Rect& bounds, ScrollBar* horizontal, ScrollBar* vertical);

    // Append one line (code page 437 bytes).
    void LineAdd(std::string_view text);
    // Free every line; the scroll position stays where it is.
    void LinesClear();
    int LineCount() const { return static_cast<int>(lines_.size()); }
    const std::string& Line(int index) const { return lines_.at(static_cast<size_t>(index)); }

    // The scroll limits: `columns` by the larger of `rows` and the line count
    // when rowsFollowLines, else exactly `rows`.
    void LimitsSet(int columns, int rows, bool rowsFollowLines);

    void Draw(DrawContext& dc) override;

  private:
    void LimitsApply();

    std::vector<std::string> lines_;
    int limitColumns_ = 0;
    int limitRows_ = 0;
    bool rowsFollowLines_ = false;
};

}  // namespace ui
