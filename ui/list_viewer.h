// A list viewer: a scrolling list of items in one or more columns (filled
// top to bottom), with one focused item and a vertical scroll bar that
// follows it and moves it. The arrows, PgUp, PgDn, Home, End, Ctrl+PgUp and
// Ctrl+PgDn move the focus; a click focuses the item under the mouse, a
// double click or Space selects it; the wheel scrolls. A derived list gives
// the item texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/view.h"
#include "ui/view_ref.h"

namespace ui {

class ScrollBar;

// Broadcast to the list's owner when an item is selected; info: the list.
inline constexpr uint16_t cmListItemSelected = 70;

class ListViewer : public View {
  public:
    ListViewer(const Rect& bounds, int columns, ScrollBar* vScrollBar);

    int Range() const { return range_; }
    // The number of items; the focus stays within them.
    void RangeSet(int range);
    // The focused item (-1 when the list is empty) and the first one shown.
    int FocusedItem() const { return range_ > 0 ? focused_ : -1; }
    int TopItem() const { return top_; }
    int Columns() const { return columns_; }
    // Focus an item and scroll it into view.
    void ItemFocus(int item);
    // The item shown at a point of the view, or -1.
    int ItemAt(Point local) const;

    // The text of an item, at most width characters.
    virtual std::string ItemText(int item, int width) const = 0;
    // Items drawn in the selected colour (a chosen entry, a marked file).
    virtual bool ItemMarked(int item) const {
        (void)item;
        return false;
    }
    // Selecting an item: the default tells the owner.
    virtual void ItemSelect(int item);
    // Called after the focused item changed.
    virtual void FocusedChanged() {}

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    void StateSet(uint16_t flag, bool on) override;
    // Normal (active), normal (inactive), focused, selected, divider.
    PaletteSpan PaletteGet() const override;

  protected:
    // Called for keys the list handles; false leaves the key to others.
    virtual bool KeyHandle(uint16_t code);
    int RowsShown() const { return std::max(1, Size().y); }

  private:
    void BarFollow();

    ViewRef<ScrollBar> vBar_;
    int columns_;
    int range_ = 0;
    int focused_ = 0;
    int top_ = 0;
};

// A list of fixed texts.
class StringListViewer : public ListViewer {
  public:
    StringListViewer(const Rect& bounds, int columns, ScrollBar* vScrollBar,
                     std::vector<std::string> items = {});
    void ItemsSet(std::vector<std::string> items);
    const std::vector<std::string>& Items() const { return items_; }
    std::string ItemText(int item, int width) const override;

  private:
    std::vector<std::string> items_;
};

}  // namespace ui
