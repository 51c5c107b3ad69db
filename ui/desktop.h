// The desktop: the area the windows live on, drawn with its background
// pattern. It cycles the windows on next and previous window (when the
// focused window leaves those commands) and keeps the window commands
// enabled while any window is open.
#pragma once

#include "ui/group.h"

namespace ui {

class Window;

class Desktop : public Group {
  public:
    explicit Desktop(const Rect& bounds);

    // Background pattern character (light shade).
    uint8_t pattern = 0xB0;

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    // After the desktop shrinks, windows outside it move back in far enough
    // to show their top row.
    void BoundsChange(const Rect& bounds) override;

    // The windows on the desktop, front first.
    std::vector<Window*> Windows() const;
    // Select the window showing this number; false when there is none.
    bool WindowSelectNumber(int number);
    // Bring a window to the front and focus it.
    void WindowSelect(View* window);
    // Next: the front window goes to the back. Previous: the back one comes
    // to the front.
    void WindowNext(bool forward);

    // Keep the window commands (close, zoom, next, previous) enabled exactly
    // while some window is open on the desktop or runs modally.
    void WindowCommandsUpdate();
};

}  // namespace ui
