// The history button beside an input line: it records the line's text in a
// numbered history list when the line loses the focus and when any button
// of the window is about to issue its command, and drops the list down under
// the line when clicked or when Down is pressed in the line. An entry taken
// from the list (Enter or a click) replaces the line's text.
#pragma once

#include "ui/input_line.h"
#include "ui/view.h"
#include "ui/view_ref.h"

namespace ui {

class HistoryButton : public View {
  public:
    HistoryButton(const Rect& bounds, InputLine* link, int historyId);

    InputLine* Link() const { return link_.get(); }
    int HistoryId() const { return historyId_; }

    // Record the line's text in the list (never an empty text).
    void Record();
    // Show the list under the line and let the user take an entry.
    void DropDown();

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    // Arrow, sides.
    PaletteSpan PaletteGet() const override;

  private:
    ViewRef<InputLine> link_;
    int historyId_;
};

}  // namespace ui
