// Static text: lines of text that break at line ends and between words; a
// paragraph that starts with the byte 3 is centred. It takes no input.
#pragma once

#include <string>

#include "ui/view.h"

namespace ui {

class StaticText : public View {
  public:
    StaticText(const Rect& bounds, std::string text);

    // The text shown; a derived view may compute it.
    virtual std::string TextGet() const { return text_; }
    void TextSet(std::string text);

    void Draw(DrawContext& dc) override;
    // One entry: the static text colour of a dialog.
    PaletteSpan PaletteGet() const override;

  protected:
    std::string text_;
};

}  // namespace ui
