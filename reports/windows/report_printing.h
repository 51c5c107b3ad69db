// Printing a report: the page file "TEMP.1" in its printed form (see
// reports/text/print_format.h) sent to the device named in PrinterConfig,
// with the codes set up there, while a "Printing" box is shown (drawn, not
// run modally). A device that cannot be opened, or a write that fails in a
// way that may pass (out of paper, not ready, busy), asks the user to retry
// or cancel; a write that cannot succeed, or a printing command that ends in
// failure, is reported. However printing ends, the page file is erased and
// the report commands are enabled again.
//
// A stop request (report_stop.h) ends a printing that the device or command
// holds up: the printing stops without a message and a printing command
// still running is told to end.
#pragma once

#include "reports/text/report_kind.h"
#include "ui/system_error.h"

// The outcome, for tests: true when everything was sent.
bool PrintReport(ReportKind kind, const ui::DeviceErrorAsk& ask = ui::SystemErrorAsk);
