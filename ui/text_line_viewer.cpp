/*
 * Keeps a list of text lines and draws the part that the scroll offset selects. Adding or clearing
 * lines recomputes the scroll limits only while they follow the line count; LimitsSet stores the
 * base values and applies them at once.
 */
#include "ui/text_line_viewer.h"

#include <algorithm>

#include "ui/draw_context.h"

namespace ui {

TextLineViewer::TextLineViewer(const Rect& bounds, ScrollBar* horizontal, ScrollBar* vertical)
    : Scroller(bounds, horizontal, vertical) {}

void TextLineViewer::LineAdd(std::string_view text) {
    lines_.emplace_back(text);
    // With a base of 10 rows, the first ten lines leave the limits alone and the eleventh raises
    // them to 11.
    if (rowsFollowLines_ && LineCount() > limitRows_) LimitsApply();
}

void TextLineViewer::LinesClear() {
    lines_.clear();
    lines_.shrink_to_fit();
    if (rowsFollowLines_) LimitsApply();
}

void TextLineViewer::LimitsSet(int columns, int rows, bool rowsFollowLines) {
    limitColumns_ = columns;
    limitRows_ = rows;
    rowsFollowLines_ = rowsFollowLines;
    LimitsApply();
}

void TextLineViewer::LimitsApply() {
    const int rows = rowsFollowLines_ ? std::max(limitRows_, LineCount()) : limitRows_;
    LimitSet(limitColumns_, rows);
}

void TextLineViewer::Draw(DrawContext& dc) {
    const uint8_t attr = dc.Colour(ScrollerColour::normal);
    const Point size = Size();
    const Point delta = Delta();
    for (int y = 0; y < size.y; ++y) {
        dc.Row(0, y, size.x, ' ', attr);
        const int index = delta.y + y;
        if (index >= LineCount()) continue;
        const std::string& line = lines_[static_cast<size_t>(index)];
        // Also keeps substr in range, which throws when its start lies beyond the end of the line.
        if (delta.x < static_cast<int>(line.size()))
            dc.Text(0, y, std::string_view(line).substr(static_cast<size_t>(delta.x),
                                                         static_cast<size_t>(size.x)),
                    attr);
    }
}

}  // namespace ui
