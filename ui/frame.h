// The frame of a window: border (double while the window is active), title,
// close icon, zoom icon, window number and resize corner. It moves the window
// when its top row is dragged, resizes it from the corner, and turns clicks
// on its icons into the close and zoom commands.
#pragma once

#include "ui/view.h"

namespace ui {

class Window;

class Frame : public View {
  public:
    explicit Frame(const Rect& bounds);

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;

  private:
    Window* WindowOf() const;
    void DragMove(Event& ev);
    void DragResize(Event& ev);
};

}  // namespace ui
