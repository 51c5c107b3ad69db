// What the configuration file needs from the application it configures: the
// palette in use, the screen mode, and a way to tell the user about trouble.
// The application implements it; tests implement it with plain memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class SettingsHost {
  public:
    virtual ~SettingsHost() = default;

    // The palette in use (the one the application draws with), 135 entries.
    virtual std::span<std::uint8_t> PaletteInUse() = 0;
    // The current screen mode word and the framework's screen-mode change.
    virtual std::uint16_t ScreenMode() const = 0;
    virtual void ScreenModeSet(std::uint16_t mode) = 0;
    // ErrorBeep, then an error message box with these lines, each centred.
    virtual void ErrorNotice(const std::vector<std::string>& lines) = 0;
};
