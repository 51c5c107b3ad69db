// A label: one line of text with a ~X~ shortcut letter. A label linked to a
// control focuses it when the label is clicked or its letter pressed (Alt+
// letter anywhere in the window, the plain letter when the focused control
// leaves it), and is drawn highlighted while the control has the focus. A
// label linked to nothing is plain text.
#pragma once

#include <string>

#include "ui/static_text.h"
#include "ui/view_ref.h"

namespace ui {

class Label : public StaticText {
  public:
    Label(const Rect& bounds, std::string text, View* link = nullptr);

    View* Link() const { return link_.get(); }
    char Shortcut() const { return shortcut_; }

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    // Normal, selected, shortcut, shortcut selected.
    PaletteSpan PaletteGet() const override;

  private:
    void LinkFocus(Event& ev);

    ViewRef<View> link_;
    char shortcut_;
};

}  // namespace ui
