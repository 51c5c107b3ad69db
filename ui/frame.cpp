// Window frames: drawing and the mouse actions on the border.
#include "ui/frame.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/window.h"

namespace ui {

namespace {
// Code page 437 box drawing: double lines for the active window, single
// for the others.
struct Lines {
    // The two tables below fill these fields by position: top left, horizontal, top right,
    // vertical, bottom left, bottom right. Reordering the fields means reordering the tables too.
    uint8_t tl, h, tr, v, bl, br;
};
constexpr Lines doubleLines{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
constexpr Lines singleLines{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
constexpr uint8_t closeMark = 0xFE;   // ■
constexpr uint8_t zoomMark = 0x18;    // ↑
constexpr uint8_t unzoomMark = 0x12;  // ↕
}  // namespace

Frame::Frame(const Rect& bounds) : View(bounds) {
    growMode = growRight | growBottom;
}

Window* Frame::WindowOf() const {
    // Null both without an owner and when the owner is some other kind of group. Draw and
    // HandleEvent test for this before they use the window, and the drag methods are reached only
    // after that test.
    return dynamic_cast<Window*>(Owner());
}

void Frame::Draw(DrawContext& dc) {
    Window* w = WindowOf();
    const int width = Size().x, height = Size().y;
    const bool active = w ? w->Focused() : false;
    const bool dragging = w && w->StateHas(stateDragging);
    // During a drag an active window keeps its double lines but takes the passive colour.
    const uint8_t attr =
        dc.Colour(active && !dragging ? WindowColour::frameActive : WindowColour::framePassive);
    const uint8_t icons = dc.Colour(WindowColour::frameIcons);
    const Lines& l = active ? doubleLines : singleLines;

    // The fill covers the inside as well as the border, so the frame has to lie behind the
    // window's other children or it would wipe them out.
    dc.Fill(Extent(), ' ', attr);
    dc.Row(1, 0, width - 2, l.h, attr);
    dc.Row(1, height - 1, width - 2, l.h, attr);
    for (int y = 1; y < height - 1; ++y) {
        dc.Put(0, y, l.v, attr);
        dc.Put(width - 1, y, l.v, attr);
    }
    dc.Put(0, 0, l.tl, attr);
    dc.Put(width - 1, 0, l.tr, attr);
    dc.Put(0, height - 1, l.bl, attr);
    dc.Put(width - 1, height - 1, l.br, attr);
    if (!w) return;

    // Title centred, leaving room for the icons.
    int room = width - 10;
    // A 40-column window leaves 30 columns for the title, or 26 when a number has to fit as well.
    if (w->number > 0) room -= 4;
    const std::string title = w->TitleGet(room);
    if (!title.empty()) {
        const int len = static_cast<int>(title.size()) + 2;
        // With width 40 and a title of 8 characters, len is 10 and x is 15: blanks go to columns
        // 15 and 24, the title to 16 to 23. The lower bound of 1 keeps the top left corner intact.
        const int x = std::max(1, (width - len) / 2);
        dc.Put(x, 0, ' ', attr);
        dc.Text(x + 1, 0, title, attr);
        dc.Put(x + len - 1, 0, ' ', attr);
    }
    // The number ends in the column before this one. At width 40 a single digit stands in column
    // 37, or in column 33 when the zoom icon takes 35 to 37.
    int right = width - 2;
    if (active && (w->flags & windowZoom)) {
        // Zoomed is worked out from the bounds, not from a stored flag: any window that exactly
        // fills its owner shows the restore arrow.
        const bool zoomed = w->Owner() && w->Bounds() == w->Owner()->Extent();
        dc.Put(width - 5, 0, '[', attr);
        dc.Put(width - 4, 0, zoomed ? unzoomMark : zoomMark, icons);
        dc.Put(width - 3, 0, ']', attr);
        right = width - 6;
    }
    if (w->number > 0) {
        const std::string n = std::to_string(w->number);
        dc.Text(right - static_cast<int>(n.size()), 0, n, attr);
    }
    if (active && (w->flags & windowClose)) {
        dc.Put(2, 0, '[', attr);
        dc.Put(3, 0, closeMark, icons);
        dc.Put(4, 0, ']', attr);
    }
    if (active && (w->flags & windowGrow)) {
        dc.Put(width - 2, height - 1, singleLines.h, icons);
        dc.Put(width - 1, height - 1, singleLines.br, icons);
    }
}

void Frame::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (ev.kind != EventKind::mousePress) return;
    Window* w = WindowOf();
    if (!w) return;
    const Point p = ToLocal(ev.mouse.where);
    const int width = Size().x, height = Size().y;
    // Follows the mouse from a press on a three-cell icon starting at x0 and posts the command if
    // the pointer ends on the icon, so sliding off before letting go cancels it.
    auto trackIcon = [&](int x0, uint16_t command) {
        Event t = ev;
        bool inside = true;
        while (MouseTrack(t))
            inside = ToLocal(t.mouse.where) == Point{x0 + 1, 0} ||
                     ToLocal(t.mouse.where) == Point{x0, 0} ||
                     ToLocal(t.mouse.where) == Point{x0 + 2, 0};
        // The loop body does not run for the event that ends the tracking, so the place of the
        // release is tested here.
        if (t.kind == EventKind::mouseRelease) {
            const Point q = ToLocal(t.mouse.where);
            inside = q.y == 0 && q.x >= x0 && q.x <= x0 + 2;
        }
        if (inside) EventPut(Event::Command(command, w));
    };
    // The order matters on the top row: icons first, then a double click, then dragging. Tested
    // earlier, the drag would swallow presses meant for the icons.
    if (p.y == 0) {
        if ((w->flags & windowClose) && p.x >= 2 && p.x <= 4) {
            ev.Consume(this);
            trackIcon(2, cmWindowClose);
            return;
        }
        if ((w->flags & windowZoom) && p.x >= width - 5 && p.x <= width - 3) {
            ev.Consume(this);
            trackIcon(width - 5, cmWindowZoom);
            return;
        }
        if (ev.mouse.doubleClick && (w->flags & windowZoom)) {
            ev.Consume(this);
            EventPut(Event::Command(cmWindowZoom, w));
            return;
        }
        if (w->flags & windowMove) {
            ev.Consume(this);
            DragMove(ev);
        }
        return;
    }
    if ((w->flags & windowGrow) && p.y == height - 1 && p.x >= width - 2) {
        ev.Consume(this);
        DragResize(ev);
    }
}

void Frame::DragMove(Event& ev) {
    Window* w = WindowOf();
    Group* desk = w->Owner();
    if (!desk) return;
    // The distance from the window's corner to the pointer stays fixed during the drag. Pressed at
    // (14,5) on a window at (10,5), grip is (4,0), and moving the pointer to (20,8) puts the
    // corner at (16,8).
    const Point grip = ev.mouse.where - w->ToGlobal({0, 0});
    Event t = ev;
    w->state |= stateDragging;
    for (;;) {
        const bool more = MouseTrack(t);
        if (t.kind == EventKind::mouseDrag || t.kind == EventKind::mouseRelease) {
            Point origin = desk->ToLocal(t.mouse.where) - grip;
            const Point s = desk->Size();
            // Keeps the title row and at least two columns within reach of the mouse. On a desktop
            // of 80 by 23, a window 30 wide may have x from -28 to 78 and y from 0 to 22.
            origin.y = std::clamp(origin.y, 0, std::max(0, s.y - 1));
            origin.x = std::clamp(origin.x, 2 - w->Size().x, std::max(0, s.x - 2));
            if (origin != w->Origin()) w->MoveTo(origin.x, origin.y);
        }
        // Tested after the move, so that the position of the final release still counts.
        if (!more) break;
    }
    w->state &= ~stateDragging;
}

void Frame::DragResize(Event& ev) {
    Window* w = WindowOf();
    Event t = ev;
    w->state |= stateDragging;
    for (;;) {
        const bool more = MouseTrack(t);
        if (t.kind == EventKind::mouseDrag || t.kind == EventKind::mouseRelease) {
            const Point p = w->ToLocal(t.mouse.where);
            // The cell under the pointer becomes the bottom right cell, hence the 1: local (39,9)
            // asks for a size of 40 by 10.
            w->GrowTo(p.x + 1, p.y + 1);
        }
        if (!more) break;
    }
    w->state &= ~stateDragging;
}

}  // namespace ui
