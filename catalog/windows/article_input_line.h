// A text line that moves a leading "THE " behind its text whenever the focus
// comes or goes (Tab, Shift+Tab, a click elsewhere, a window switch) and on
// Tab and Shift+Tab themselves, so that "The Beatles" is kept as
// "Beatles, The". A button pressed by its letter leaves the focus where it
// is; the catalogue window applies the rule then (ArticleMove) before it
// takes the values, so that what is stored or searched never depends on how
// the button was pressed.
#pragma once

#include "ui/input_line.h"

class ArticleInputLine : public ui::InputLine {
  public:
    using InputLine::InputLine;

    void FocusGained() override;
    void FocusLost() override;
    void HandleEvent(ui::Event& ev) override;

    // Applies the article rule to the text, cut to the line's maximum length.
    void ArticleMove();
};
