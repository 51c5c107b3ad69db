// Clusters: check boxes and radio buttons. A cluster shows its items in
// columns filled top to bottom, each with a mark and a ~X~ shortcut letter;
// its value is a 16-bit word in the data record (a bit per check box, the
// index of the chosen radio button). The arrows move between items, Space
// toggles or chooses the item under the cursor, the shortcut letters (Alt+
// letter anywhere in the window, the plain letter when the focused control
// leaves it) focus the cluster and press their item, and a click presses the
// item under the mouse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/view.h"

namespace ui {

class Cluster : public View {
  public:
    Cluster(const Rect& bounds, std::vector<std::string> items);

    uint16_t value = 0;

    int ItemCount() const { return static_cast<int>(items_.size()); }
    const std::string& ItemText(int item) const { return items_[item]; }
    // The item under the cursor.
    int Current() const { return current_; }
    void CurrentSet(int item);
    // Items can be disabled one by one (bit per item); a disabled item is
    // skipped by the cursor and not pressed.
    void ItemEnable(int item, bool on);
    bool ItemEnabled(int item) const;

    // Whether an item is marked, and what pressing it does.
    virtual bool Mark(int item) const = 0;
    virtual void Press(int item) = 0;
    // Called when the cursor moves to an item.
    virtual void MovedTo(int item) { (void)item; }
    // The five columns drawn before an item's text, marked or not.
    virtual std::string_view IconGet(bool marked) const = 0;
    // Called when the value was set from outside (data record).
    virtual void ValueShown() {}

    // The item at a point of the view, or -1.
    int ItemAt(Point local) const;
    // Where an item is drawn.
    Point ItemOrigin(int item) const;

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    // Normal, selected, shortcut, shortcut selected, disabled.
    PaletteSpan PaletteGet() const override;

    size_t DataSize() const override { return 2; }
    void DataGet(std::span<uint8_t> out) const override;
    void DataSet(std::span<const uint8_t> in) override;

  private:
    int ColumnOf(int item) const { return Size().y > 0 ? item / Size().y : 0; }
    int ColumnX(int column) const;
    void CursorMove(int step);
    void ItemPress(int item);

    std::vector<std::string> items_;
    int current_ = 0;
    uint16_t enabledMask_ = 0xFFFF;
};

class CheckBoxes : public Cluster {
  public:
    using Cluster::Cluster;
    bool Mark(int item) const override;
    void Press(int item) override;
    std::string_view IconGet(bool marked) const override { return marked ? " [X] " : " [ ] "; }
};

class RadioButtons : public Cluster {
  public:
    using Cluster::Cluster;
    bool Mark(int item) const override;
    void Press(int item) override;
    void MovedTo(int item) override;
    std::string_view IconGet(bool marked) const override { return marked ? " (\x07) " : " ( ) "; }
    void ValueShown() override;
};

}  // namespace ui
