// Commands 205 to 207 (the reports) and 234 (Printer Setup).
#include "app/app_commands.h"
#include "app/catalog_app.h"
#include "app/termination_signals.h"
#include "app/utility_commands.h"
#include "reports/text/report_kind.h"
#include "reports/windows/report_job.h"
#include "reports/windows/report_stop.h"
#include "reports/windows/report_window.h"
#include "settings/printer_setup_dialog.h"

static_assert(static_cast<std::uint16_t>(ReportKind::songList) == cmSongList);
static_assert(static_cast<std::uint16_t>(ReportKind::albumList) == cmAlbumList);
static_assert(static_cast<std::uint16_t>(ReportKind::albumDetail) == cmAlbumDetail);
static_assert(PrinterInfoDialog::setupCommand == cmPrinterCodes);
static_assert(hcReportView == hcReportWindow);

namespace {

// A report held up by its device or file gives way to a request to end the
// program.
void ReportRun(ReportKind kind) {
    ReportStopCheckSet([] { return TerminationSignalPending() != 0; });
    ReportJobRun(kind);
}

}  // namespace

void SongListCommand(CatalogApp&) {
    ReportRun(ReportKind::songList);
}

void AlbumListCommand(CatalogApp&) {
    ReportRun(ReportKind::albumList);
}

void AlbumDetailCommand(CatalogApp&) {
    ReportRun(ReportKind::albumDetail);
}

void PrinterSetupCommand(CatalogApp&) {
    PrinterSetupRun();
}
