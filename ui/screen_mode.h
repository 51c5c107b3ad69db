// Screen-mode change. The mode word keeps its meaning: low byte 3 colour, 2
// black and white, 7 monochrome; bit 8 asks for the 50-row screen. A change
// asks the terminal for 50 or 25 rows at its present width, waits a moment
// for it to follow, and then follows whatever size the terminal has; the
// application, desktop, menu bar and status line are resized to it. The mode
// word stays the mode of the screen: when the terminal does not take the new
// number of rows (tmux, an X terminal that refuses window operations), bit 8
// is left as it was and an information box says so, once for that request.
// The colours in use are kept (they may have been loaded from the settings).
// The terminal's own size from before the first change is asked back when
// the switch goes away (program end).
#pragma once

#include <cstdint>

namespace ui {

class Application;

// True for a mode word the program can show.
bool ScreenModeValid(uint16_t mode);
// Rows of the screen a mode word asks for.
int ScreenModeRows(uint16_t mode);

class ScreenModeSwitch {
  public:
    explicit ScreenModeSwitch(Application& app) : app_(app) {}
    ~ScreenModeSwitch();
    ScreenModeSwitch(const ScreenModeSwitch&) = delete;
    ScreenModeSwitch& operator=(const ScreenModeSwitch&) = delete;

    // Switch to a mode word. False for an invalid one (nothing changes) and
    // for one whose rows the terminal did not take (its low byte still
    // applies).
    bool Change(uint16_t mode);
    // Flip between 25 and 50 rows.
    bool Toggle();

    // How long a request is given to take effect.
    static int followWaitMs;
    // Ask the terminal for its size from before the first change.
    void Restore();

  private:
    Application& app_;
    bool changed_ = false;
    int originalColumns_ = 0;
    int originalRows_ = 0;
};

}  // namespace ui
