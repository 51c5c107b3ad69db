// A dialog: a window for controls, gray by default (blue and cyan exist),
// movable and with a close icon unless told otherwise. Esc gives the cancel
// command and Enter presses the default button. Run modally, a dialog ends
// on OK, Yes and No once its controls agree (validity query) and on cancel
// without asking; a modeless dialog leaves those commands to its own
// handling. Tab and Shift+Tab move through its controls in creation order.
#pragma once

#include <string>

#include "ui/window.h"

namespace ui {

class Dialog : public Window {
  public:
    Dialog(const Rect& bounds, std::string title);

    // The dialog's 32 colours, from the gray, blue or cyan dialog entries.
    PaletteSpan PaletteGet() const override;
    void HandleEvent(Event& ev) override;
    // Cancel asks nothing of the controls.
    bool Valid(uint16_t command) override;
};

// Whether a command ends a modal dialog.
bool DialogEndCommand(uint16_t command);

}  // namespace ui
