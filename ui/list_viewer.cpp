/*
 * Shows a range of numbered items in one or more columns, filled downwards and then to the right,
 * and keeps one of them focused. Keys, mouse, wheel and scroll bar all end in ItemFocus, which
 * clamps the item, scrolls top_ to show it, updates the bar and redraws. ItemSelect reports a
 * choice, and StringListViewer supplies the texts from a vector. An empty list has focused_ at 0,
 * so range_ must be tested before that item is used.
 */
#include "ui/list_viewer.h"

#include <algorithm>

#include "ui/group.h"
#include "ui/scroll_bar.h"

namespace ui {

namespace {
constexpr uint8_t listPalette[] = {DialogColour::listNormal, DialogColour::listNormal,
                                   DialogColour::listFocused, DialogColour::listSelected,
                                   DialogColour::listDivider};
constexpr uint8_t dividerChar = 0xB3;  // single vertical line
constexpr int wheelItems = 3;
}  // namespace

ListViewer::ListViewer(const Rect& bounds, int columns, ScrollBar* vScrollBar)
    : View(bounds), vBar_(vScrollBar), columns_(std::max(1, columns)) {
    options |= optSelectable | optFirstClick;
}

PaletteSpan ListViewer::PaletteGet() const {
    return listPalette;
}

void ListViewer::BarFollow() {
    if (ScrollBar* bar = vBar_.get()) {
        // A page is one item less than the view holds, so 10 rows in one column page by 9 and keep
        // one item in sight.
        int page = std::max(1, RowsShown() * columns_ - 1);
        bar->ParamsSet(std::max(focused_, 0), 0, std::max(0, range_ - 1), page, 1);
    }
}

// Keeps the focus on the same number where it still exists, or moves it to the last item.
// Resetting focused_ makes ItemFocus call FocusedChanged even when the number stays the same,
// since the items behind it may be new.
void ListViewer::RangeSet(int range) {
    range_ = std::max(0, range);
    int item = std::clamp(focused_, 0, std::max(0, range_ - 1));
    focused_ = -1;  // make ItemFocus run its whole course
    // No blank rows at the end while items lie above the top.
    top_ = std::clamp(top_, 0, std::max(0, range_ - RowsShown() * columns_));
    ItemFocus(item);
}

void ListViewer::ItemFocus(int item) {
    item = std::clamp(item, 0, std::max(0, range_ - 1));
    bool changed = item != focused_;
    focused_ = item;
    int page = RowsShown() * columns_;
    if (focused_ < top_) {
        // Scroll back: whole columns for a list of several, rows for one.
        top_ = columns_ > 1 ? focused_ - focused_ % RowsShown() : focused_;
    } else if (focused_ >= top_ + page) {
        // With two columns of 5 rows, focusing item 12 from top 0 gives 12 - 2 - 5 = 5, which puts
        // it in the last column. With one column of 5 rows, item 7 gives top 3 and becomes the
        // bottom row.
        top_ = columns_ > 1 ? focused_ - focused_ % RowsShown() - (columns_ - 1) * RowsShown()
                            : focused_ - page + 1;
    }
    top_ = std::max(0, top_);
    if (range_ > 0)
        CursorSet(((focused_ - top_) / RowsShown()) * (Size().x / columns_) + 1,
                  (focused_ - top_) % RowsShown());
    // focused_ is already set here, so if the bar answers with a change broadcast, HandleEvent
    // finds its value equal and does not come back.
    BarFollow();
    DrawView();
    if (changed) FocusedChanged();
}

int ListViewer::ItemAt(Point local) const {
    if (!Extent().Contains(local)) return -1;
    int colWidth = std::max(1, Size().x / columns_);
    // With a width of 21 and two columns, each is 10 wide and x = 20 would give column 2; the cap
    // assigns the spare cell to the last column.
    int col = std::min(local.x / colWidth, columns_ - 1);
    int item = top_ + col * RowsShown() + local.y;
    // Rows below the last item give -1, like points outside the view, so callers test for item >=
    // 0.
    return item < range_ ? item : -1;
}

// The broadcast carries the viewer and not the item, so a receiver has to ask the viewer for it.
// HistoryViewer overrides this to end its window instead.
void ListViewer::ItemSelect(int item) {
    (void)item;
    if (Group* owner = Owner()) owner->Broadcast(cmListItemSelected, this);
}

void ListViewer::Draw(DrawContext& dc) {
    bool active = StateHas(stateActive) && StateHas(stateSelected);
    uint8_t normal = dc.Colour(active ? 1 : 2);
    uint8_t focusedAttr = dc.Colour(3);
    uint8_t marked = dc.Colour(4);
    uint8_t divider = dc.Colour(5);
    int colWidth = std::max(1, Size().x / columns_);
    dc.Fill(Extent(), ' ', normal);
    for (int col = 0; col < columns_; ++col) {
        int x = col * colWidth;
        // The last column takes the cells left over by the division: 11 of 21 with two columns.
        int width = col == columns_ - 1 ? Size().x - x : colWidth;
        for (int row = 0; row < RowsShown(); ++row) {
            int item = top_ + col * RowsShown() + row;
            uint8_t attr = normal;
            if (item < range_) {
                // Without the focus the current item gets no colour of its own and is judged by
                // ItemMarked like the others.
                if (item == focused_ && Focused())
                    attr = focusedAttr;
                else if (ItemMarked(item))
                    attr = marked;
            }
            // Every column but the last gives up its final cell to the divider.
            int textWidth = col == columns_ - 1 ? width : width - 1;
            dc.Row(x, row, textWidth, ' ', attr);
            if (item < range_) dc.Text(x + 1, row, ItemText(item, textWidth - 1), attr);
            if (col < columns_ - 1) dc.Put(x + width - 1, row, dividerChar, divider);
        }
    }
}

bool ListViewer::KeyHandle(uint16_t code) {
    int rows = RowsShown();
    int page = rows * columns_;
    switch (code) {
        case keys::up:
            ItemFocus(focused_ - 1);
            return true;
        case keys::down:
            ItemFocus(focused_ + 1);
            return true;
        case keys::left:
            // In a single column Left and Right are reported as unhandled, so the event stays
            // available to other views.
            if (columns_ == 1) return false;
            ItemFocus(focused_ - rows);
            return true;
        case keys::right:
            if (columns_ == 1) return false;
            ItemFocus(focused_ + rows);
            return true;
        case keys::pageUp:
            ItemFocus(focused_ - page);
            return true;
        case keys::pageDown:
            ItemFocus(focused_ + page);
            return true;
        case keys::home:
            // Home and End move within the items shown; Ctrl+PageUp and Ctrl+PageDown go to the
            // ends of the whole list.
            ItemFocus(top_);
            return true;
        case keys::end:
            ItemFocus(std::min(range_ - 1, top_ + page - 1));
            return true;
        case keys::ctrlPageUp:
            ItemFocus(0);
            return true;
        case keys::ctrlPageDown:
            ItemFocus(range_ - 1);
            return true;
        case keys::space:
            if (range_ > 0) ItemSelect(focused_);
            return true;
        default:
            return false;
    }
}

void ListViewer::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    switch (ev.kind) {
        case EventKind::mousePress: {
            if (ev.mouse.changed != mouseLeft) return;
            int item = ItemAt(ToLocal(ev.mouse.where));
            if (item >= 0) ItemFocus(item);
            if (ev.mouse.doubleClick && item >= 0) {
                ItemSelect(item);
            } else {
                // Dragging moves the focus along (and scrolls past the ends).
                Event track = ev;
                while (MouseTrack(track)) {
                    Point at = ToLocal(track.mouse.where);
                    if (at.y < 0)
                        ItemFocus(focused_ - 1);
                    else if (at.y >= Size().y)
                        ItemFocus(focused_ + 1);
                    else if (int under = ItemAt(at); under >= 0)
                        ItemFocus(under);
                }
            }
            ev.Consume(this);
            break;
        }
        case EventKind::mouseWheel:
            // One wheel step moves the focus by three items, from 4 to 7 for instance. ItemFocus
            // clamps the result, and the event is consumed even at the ends.
            ItemFocus(focused_ + ev.mouse.wheel * wheelItems);
            ev.Consume(this);
            break;
        case EventKind::keyPress:
            if (Focused() && range_ > 0 && KeyHandle(ev.key.code)) ev.Consume(this);
            break;
        case EventKind::broadcast:
            if (ScrollBar* bar = vBar_.get(); bar && ev.message.info == bar) {
                // A bar value equal to focused_ is the list's own update coming back and needs no
                // action.
                if (ev.message.command == cmScrollBarChanged && bar->Value() != focused_)
                    ItemFocus(bar->Value());
                else if (ev.message.command == cmScrollBarClicked && Selectable())
                    Focus();
            }
            break;
        default:
            break;
    }
}

void ListViewer::StateSet(uint16_t flag, bool on) {
    View::StateSet(flag, on);
    // Only visibility is passed on to the bar, which is a separate view and would otherwise stay
    // on screen when the list is hidden.
    if (flag == stateVisible) {
        if (ScrollBar* bar = vBar_.get()) {
            if (on)
                bar->Show();
            else
                bar->Hide();
        }
    }
}

StringListViewer::StringListViewer(const Rect& bounds, int columns, ScrollBar* vScrollBar,
                                   std::vector<std::string> items)
    : ListViewer(bounds, columns, vScrollBar) {
    // Virtual calls made from here stop at this class, so overrides in a class derived from it do
    // not run during construction.
    ItemsSet(std::move(items));
}

void StringListViewer::ItemsSet(std::vector<std::string> items) {
    // The items are stored before RangeSet, which redraws and reports the focused item and so
    // needs the new texts in place.
    items_ = std::move(items);
    RangeSet(static_cast<int>(items_.size()));
}

std::string StringListViewer::ItemText(int item, int width) const {
    // A width of zero or less must stop here: cast to size_t, a negative one would become huge and
    // return the whole text.
    if (item < 0 || item >= static_cast<int>(items_.size()) || width <= 0) return {};
    return items_[static_cast<size_t>(item)].substr(0, static_cast<size_t>(width));
}

}  // namespace ui
