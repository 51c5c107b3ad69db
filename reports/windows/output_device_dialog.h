// The Output Device dialog: where a report goes. 29 by 14, centred, without
// move or close controls; " Select output device" centred at the top; the
// radio buttons Screen, Printer and File (Screen first); OK and Cancel, of
// which neither is the default button.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/dialog.h"

enum class ReportDevice : std::uint16_t { cancelled = 0, screen = 1, printer = 2, file = 3 };

inline constexpr std::uint16_t hcOutputDevice = 37;

std::unique_ptr<ui::Dialog> OutputDeviceDialogCreate();

// Runs the dialog on the desktop: the device chosen with OK, else cancelled.
ReportDevice OutputDeviceAsk();
