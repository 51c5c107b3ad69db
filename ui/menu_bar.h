// The menu bar and its drop-down boxes. The bar opens with F9, with
// Alt+letter (in the post-process pass, so that the focused window's buttons
// and labels take their letters first) and with a left click; inside, the
// arrows, Enter, Esc and the shortcut letters work, and the mouse picks
// entries by press, drag and release. Keys bound to entries issue their
// commands while the menu is closed. Disabled commands show disabled and
// cannot be chosen.
#pragma once

#include <string_view>
#include <vector>

#include "ui/menu.h"
#include "ui/view.h"

namespace ui {

// One item of a bar (menu bar, status line) at column x of row 0: a space,
// the text with its ~ shortcut in the shortcut colour, a space; in the
// selected colours when lit, the disabled ones when not enabled.
void BarItemDraw(DrawContext& dc, int x, std::string_view text, bool enabled, bool lit);

class MenuBox;

class MenuBar : public View {
  public:
    MenuBar(const Rect& bounds, std::vector<MenuItem> menus);
    ~MenuBar() override;

    const std::vector<MenuItem>& Menus() const { return menus_; }
    PaletteSpan PaletteGet() const override;
    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    // The highlighted entry's help context while the menu is open.
    uint16_t HelpContextGet() const override;

    // Open the menu at top-level entry `index` and run it; returns the
    // command chosen (0 when none). byMouse: follow the mouse from a press.
    uint16_t MenuRun(int index, bool openBox, bool byMouse);
    bool Open() const { return open_; }
    // Column of a top-level entry on the bar.
    int EntryColumn(int index) const;

  private:
    int EntryAt(int x) const;
    int ShortcutFind(char letter) const;
    const MenuItem* KeyFind(const std::vector<MenuItem>& items, uint16_t key) const;

    std::vector<MenuItem> menus_;
    bool open_ = false;
    int highlight_ = -1;
    MenuBox* box_ = nullptr;
};

// A drop-down box with the entries of one menu.
class MenuBox : public View {
  public:
    MenuBox(Point topLeft, const std::vector<MenuItem>& items, int maxRight);

    PaletteSpan PaletteGet() const override;
    void Draw(DrawContext& dc) override;
    uint16_t HelpContextGet() const override;

    const std::vector<MenuItem>& Items() const { return items_; }
    int highlight = -1;
    // Entry at a row of the box, -1 for the border and separators.
    int EntryAtRow(int row) const { return row - 1; }
    bool EntryEnabled(int index) const;
    // Next enabled entry from `from` in a direction (wrapping), -1 if none.
    int EntryStep(int from, int direction) const;
    int ShortcutFind(char letter) const;

    static Rect BoundsFor(Point topLeft, const std::vector<MenuItem>& items, int maxRight);

  private:
    const std::vector<MenuItem>& items_;
};

}  // namespace ui
