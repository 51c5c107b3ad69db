/*
 * Fixed one-row title text with its own one-entry palette.
 */
#include "app/version_line.h"

namespace {
constexpr std::uint8_t versionLinePalette[] = {13};
}

// The literal is split because \x03 would otherwise absorb the hex digits "Cade".
VersionLine::VersionLine()
    : ui::StaticText(ui::Rect(0, 0, 80, 1),
                     "\x03"
                     "Cadenzo version 2.0") {}

ui::PaletteSpan VersionLine::PaletteGet() const {
    return versionLinePalette;
}
