// Clipped drawing for one view.
#include "ui/draw_context.h"

#include <cctype>

#include "ui/view.h"

namespace ui {

// Cutting the clip to the screen here lets the drawing methods test clip_ alone before they index
// a cell. The screen and the view are held by reference and must outlive the context.
DrawContext::DrawContext(Screen& screen, const View& view, Point origin, Rect clip)
    : screen_(screen), view_(view), origin_(origin), clip_(clip.Intersected(screen.Extent())) {}

uint8_t DrawContext::Colour(uint8_t index) const {
    return view_.ColourMap(index);
}

void DrawContext::Put(int x, int y, uint8_t ch, uint8_t attr) {
    Point p{origin_.x + x, origin_.y + y};
    if (!clip_.Contains(p)) return;
    screen_.At(p.x, p.y) = Cell{ch, attr};
    // The view that drew the cell is recorded with it; AttrPut leaves that owner as it was.
    screen_.OwnerSet(p.x, p.y, &view_);
}

void DrawContext::AttrPut(int x, int y, uint8_t attr) {
    Point p{origin_.x + x, origin_.y + y};
    if (!clip_.Contains(p)) return;
    screen_.At(p.x, p.y).attr = attr;
}

Cell DrawContext::Get(int x, int y) const {
    Point p{origin_.x + x, origin_.y + y};
    if (!clip_.Contains(p)) return Cell{' ', 0x07};
    return screen_.At(p.x, p.y);
}

int DrawContext::Text(int x, int y, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i)
        Put(x + static_cast<int>(i), y, static_cast<uint8_t>(text[i]), attr);
    // Clipped characters count too, so the result depends on the text alone.
    return static_cast<int>(text.size());
}

// Each mark toggles the attribute and takes no column: "~F~iles" returns 5, with only the F in
// markAttr. A missing second mark leaves the rest of the text marked.
int DrawContext::TextMarked(int x, int y, std::string_view text, uint8_t attr, uint8_t markAttr) {
    bool marked = false;
    int col = x;
    for (char c : text) {
        if (c == '~') {
            marked = !marked;
            continue;
        }
        Put(col++, y, static_cast<uint8_t>(c), marked ? markAttr : attr);
    }
    return col - x;
}

void DrawContext::Fill(const Rect& r, uint8_t ch, uint8_t attr) {
    for (int y = r.a.y; y < r.b.y; ++y)
        for (int x = r.a.x; x < r.b.x; ++x) Put(x, y, ch, attr);
}

void DrawContext::Row(int x, int y, int count, uint8_t ch, uint8_t attr) {
    for (int i = 0; i < count; ++i) Put(x + i, y, ch, attr);
}

DrawContext DrawContext::Sub(const View& child, const Rect& r) const {
    Point o{origin_.x + r.a.x, origin_.y + r.a.y};
    // With origin (10, 5), r from (2, 1) to (8, 3) covers screen cells (12, 6) to (18, 8), end
    // excluded. The intersection keeps the child inside its parent's clip.
    Rect clip = Rect(o, Point{o.x + r.Width(), o.y + r.Height()}).Intersected(clip_);
    return DrawContext(screen_, child, o, clip);
}

int MarkedTextWidth(std::string_view text) {
    int n = 0;
    for (char c : text)
        if (c != '~') ++n;
    return n;
}

char MarkedTextShortcut(std::string_view text) {
    auto p = text.find('~');
    // No closing mark is required, but a mark at the very end or two in a row give 0.
    if (p == std::string_view::npos || p + 1 >= text.size() || text[p + 1] == '~') return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[p + 1])));
}

std::string MarkedTextPlain(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != '~') s += c;
    return s;
}

}  // namespace ui
