// The framework's screen-mode change as the program uses it: the mode word
// is set and the terminal is asked for 80 by 50 rows when bit 8 is set, else
// 80 by 25; the application follows whatever size the terminal then takes.
#pragma once

#include <cstdint>

namespace ui {
class Application;
}

void ScreenModeChange(ui::Application& app, std::uint16_t mode);
