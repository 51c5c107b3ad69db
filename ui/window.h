// A window: a group with a frame, a title, an optional number (Alt+digit
// selects it), a colour scheme (blue, cyan or gray) and a shadow. Windows
// move by their frame or the keyboard, resize by the corner, zoom, and close
// either asking their views (Close) or without asking (CloseNow).
#pragma once

#include <string>

#include "ui/group.h"

namespace ui {

class Frame;

// Frame controls of a window.
inline constexpr uint8_t windowMove = 0x01;
inline constexpr uint8_t windowGrow = 0x02;
inline constexpr uint8_t windowClose = 0x04;
inline constexpr uint8_t windowZoom = 0x08;
inline constexpr uint8_t windowAllFlags = windowMove | windowGrow | windowClose | windowZoom;

enum class WindowScheme : uint8_t { blue = 0, cyan = 1, gray = 2 };

class Window : public Group {
  public:
    // number 0: no number.
    Window(const Rect& bounds, std::string title, int number = 0);

    std::string title;
    int number;
    uint8_t flags = windowAllFlags;
    WindowScheme scheme = WindowScheme::blue;
    Frame* FrameGet() const { return frame_; }

    PaletteSpan PaletteGet() const override;
    void HandleEvent(Event& ev) override;
    void SizeLimits(Point& minimum, Point& maximum) const override;
    void StateSet(uint16_t flag, bool on) override;

    // Close after asking every view (validity query with the close command).
    virtual void Close();
    // Close without asking anything. Inside a modal loop this ends the loop
    // with cancel instead.
    void CloseNow();
    // Toggle between the full size of the owner and the size before.
    void Zoom();
    // Move and resize with the keyboard until Enter or Esc.
    void KeyboardMove();

    // The title as drawn, cut to a width.
    virtual std::string TitleGet(int maxWidth) const;

  protected:
    // The frame is inserted by the constructor; a derived window may replace it.
    Frame* frame_ = nullptr;

  private:
    Rect zoomRect_;
    uint8_t zoomGrow_ = 0;
};

// After its owner was resized from `before` to `after`: a window the shrink
// cut at the right or the bottom (wholly inside the old extent, not the new)
// moves back in as far as it fits, so that a dialog keeps its buttons in
// view; one the user left hanging over an edge stays, unless nothing of it
// would show any more.
void WindowKeepInView(Window& window, Point before, Point after);

}  // namespace ui
