// The status line: drawing its items and choosing them by key or click.
#include "ui/status_line.h"

#include "ui/application.h"
#include "ui/menu_bar.h"

namespace ui {

namespace {
constexpr uint8_t statusPalette[] = {2, 3, 4, 5, 6, 7};
}

StatusLine::StatusLine(const Rect& bounds, std::vector<StatusDef> defs)
    : View(bounds), defs_(std::move(defs)) {
    growMode = growTop | growRight | growBottom;
}

PaletteSpan StatusLine::PaletteGet() const {
    return statusPalette;
}

// The first range that holds the context wins, so a narrow range must stand before a wide one that
// overlaps it. Without an application the context counts as 0. Null means that no range matches;
// otherwise the pointer leads into defs_ and is not the caller's to free.
const std::vector<StatusItem>* StatusLine::ItemsInForce() const {
    Application* app = ApplicationGet();
    const uint16_t ctx = app ? app->HelpContextGet() : 0;
    for (const StatusDef& d : defs_)
        if (ctx >= d.minContext && ctx <= d.maxContext) return &d.items;
    return nullptr;
}

uint16_t StatusLine::CommandForKey(uint16_t key) const {
    // An item without a key also holds 0, so 0 must not be looked up.
    if (key == 0) return 0;
    const auto* items = ItemsInForce();
    if (!items) return 0;
    // A disabled item does not end the search; a later one with the same key can still answer.
    for (const StatusItem& it : *items)
        if (it.key == key && CommandEnabled(it.command)) return it.command;
    return 0;
}

void StatusLine::Draw(DrawContext& dc) {
    dc.Fill(Extent(), ' ', dc.Colour(MenuColour::normal));
    const auto* items = ItemsInForce();
    if (!items) return;
    int x = 0;
    for (int i = 0; i < static_cast<int>(items->size()); ++i) {
        const StatusItem& it = (*items)[i];
        if (it.text.empty()) continue;
        const int len = MarkedTextWidth(it.text);
        // An item is drawn whole or not at all, and the first that does not fit ends the line.
        if (x + len + 2 > Size().x) break;
        BarItemDraw(dc, x, it.text, CommandEnabled(it.command), i == highlight_);
        x += len + 2;
    }
}

// Counts columns as Draw does, the text width plus 2 for each shown item: with widths 7 and 5,
// column 8 is in the first item and column 9 in the second.
int StatusLine::ItemAt(int x) const {
    const auto* items = ItemsInForce();
    if (!items) return -1;
    int col = 0;
    for (int i = 0; i < static_cast<int>(items->size()); ++i) {
        const StatusItem& it = (*items)[i];
        if (it.text.empty()) continue;
        const int w = MarkedTextWidth(it.text) + 2;
        if (x >= col && x < col + w) return i;
        col += w;
    }
    return -1;
}

void StatusLine::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (ev.kind != EventKind::mousePress || ev.mouse.changed != mouseLeft) return;
    ev.Consume(this);
    Event t = ev;
    auto at = [&](const Event& e) {
        const Point p = ToLocal(e.mouse.where);
        // Off the row there is no item, so a release there chooses nothing.
        return p.y == 0 ? ItemAt(p.x) : -1;
    };
    highlight_ = at(t);
    while (MouseTrack(t)) highlight_ = at(t);
    const int chosen = t.kind == EventKind::mouseRelease ? at(t) : -1;
    highlight_ = -1;
    const auto* items = ItemsInForce();
    // A disabled item can be pressed, but it puts no command.
    if (chosen >= 0 && items && CommandEnabled((*items)[chosen].command))
        EventPut(Event::Command((*items)[chosen].command));
}

}  // namespace ui
