// PendingCodes: the printer control codes confirmed in the Laser Codes or
// Printer Codes dialog, waiting for Printer Information's OK to take them
// into use. They are never saved. Until a codes dialog is confirmed in the
// run they are copies of the codes in use, so that an OK before any Setup
// keeps the codes as they are.
#pragma once

#include <string_view>

#include "catalog/records/counted_string.h"

struct PendingCodesRecord {
    CountedString<10> landscape;
    CountedString<10> bold;
    CountedString<10> compressed;
    CountedString<10> reset;
    // True once they were set from the codes in use or by a codes dialog.
    bool set = false;
};

extern PendingCodesRecord PendingCodes;

// Copies the codes in use into PendingCodes unless they are set already.
void PendingCodesEnsure();

// The default codes of each kind of printer, without their leading ESC.
struct PrinterCodeDefaults {
    std::string_view landscape, bold, compressed, reset;
};
// HP PCL: landscape orientation, bold stroke weight, compressed pitch, reset.
inline constexpr PrinterCodeDefaults laserDefaults{"&l1O", "(s3B", "&k2S", "E"};
// Epson ESC/P: no landscape, emphasised, 15 characters per inch, initialise.
inline constexpr PrinterCodeDefaults dotMatrixDefaults{"", "E", "g", "@"};
