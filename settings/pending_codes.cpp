/*
 * Seeds the pending codes from PrinterConfig while their set flag is false, so codes confirmed in
 * a dialog are not overwritten.
 */
#include "settings/pending_codes.h"

#include "settings/printer_config.h"

PendingCodesRecord PendingCodes;

void PendingCodesEnsure() {
    if (PendingCodes.set) return;
    PendingCodes.landscape = PrinterConfig.landscapeCode;
    PendingCodes.bold = PrinterConfig.boldCode;
    PendingCodes.compressed = PrinterConfig.compressedCode;
    PendingCodes.reset = PrinterConfig.resetCode;
    PendingCodes.set = true;
}
