// The report job of commands 205 to 207: asks for the output device (and for
// a file name when the report goes to a file), writes the report with its
// layout, and then shows it in a report window, prints it, or leaves it in
// the file. The report commands are disabled from the moment the output is
// open until the job, the printing or the report window ends.
//
// A report file takes the name exactly as chosen and replaces an existing
// file only when it is complete (reports/text/output_file.h); a name that is
// one of the catalogue's own files is refused. A table that cannot be read,
// or an output that cannot be created or written, stops the report with a
// message: a file keeps its old contents, a screen report shows what was
// written (no window when that is not one record), a printed one is not
// printed.
#pragma once

#include "reports/text/report_kind.h"

// Runs a whole report on the catalogue tables.
void ReportJobRun(ReportKind kind);
