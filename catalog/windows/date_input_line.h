// The release-date line: "-" becomes "/" whenever the focus comes or goes,
// on Tab, and when its catalogue window takes its values; whatever command its window is checked
// with (closing, quitting or saving), a text holding anything but digits and "/" is emptied with
// "Invalid Date" and the line takes the focus. Any length, any order of
// digits and slashes and the empty text are accepted.
#pragma once

#include "ui/input_line.h"

class DateInputLine : public ui::InputLine {
  public:
    using InputLine::InputLine;

    void FocusGained() override;
    void FocusLost() override;
    void HandleEvent(ui::Event& ev) override;
    bool Valid(uint16_t command) override;

    // Turns every "-" into "/".
    void SlashesMake();
};
