// The drop-down window of a history list: the entries of one list, most
// recent first, in a framed list with a scroll bar. Enter or a click takes
// the focused entry, Esc or a click outside the window takes none.
#pragma once

#include <string>

#include "ui/list_viewer.h"
#include "ui/window.h"

namespace ui {

class HistoryViewer : public StringListViewer {
  public:
    HistoryViewer(const Rect& bounds, ScrollBar* vScrollBar, int historyId);
    void HandleEvent(Event& ev) override;
    void ItemSelect(int item) override;
    // Colours of the history window: normal, normal, focused, selected, divider.
    PaletteSpan PaletteGet() const override;
};

class HistoryWindow : public Window {
  public:
    HistoryWindow(const Rect& bounds, int historyId);

    // The entry chosen, once the window ended with OK.
    std::string Chosen() const;
    HistoryViewer* Viewer() const { return viewer_; }

    PaletteSpan PaletteGet() const override;
    void HandleEvent(Event& ev) override;

  protected:
    void EventUnhandled(Event& ev) override;

  private:
    HistoryViewer* viewer_ = nullptr;
};

}  // namespace ui
