// The top screen row: "Cadenzo version 2.0" centred in columns 0 to 79,
// drawn in the application's colours (palette entry 13), 80 columns wide
// whatever the width of the terminal.
#pragma once

#include "ui/static_text.h"

class VersionLine : public ui::StaticText {
  public:
    VersionLine();
    ui::PaletteSpan PaletteGet() const override;
};
