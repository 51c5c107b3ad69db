#include "reports/windows/report_job.h"

#include <string>

#include "catalog/windows/catalog_messages.h"
#include "catalog/windows/catalog_tables.h"
#include "reports/text/output_file.h"
#include "reports/text/page_files.h"
#include "reports/text/report_layouts.h"
#include "reports/windows/output_device_dialog.h"
#include "reports/windows/report_commands.h"
#include "reports/windows/report_printing.h"
#include "reports/windows/report_stop.h"
#include "reports/windows/report_window.h"
#include "ui/application.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/file_dialog.h"

namespace {

// The state of one report command.
struct ReportJob {
    ReportKind kind = ReportKind::songList;
    ReportDevice device = ReportDevice::cancelled;
    std::string fileName;  // the report file's full name (file output)
    int pageCount = 0;     // page files written (screen and printer output)
    ReportOutcome outcome;
};

constexpr int kReportFileHistory = 200;

// The report's lines into a report file.
class FileReportWriter : public ReportWriter {
  public:
    explicit FileReportWriter(OutputFile& file) : file_(file) {}
    bool LineWrite(std::string_view line) override {
        return file_.Write(line) && file_.Write("\r\n");
    }

  private:
    OutputFile& file_;
};

// The report in place counts as written, even where its directory entry
// could not be made durable.
bool ReportFileCommit(OutputFile& file) {
    return file.Commit() || file.Replaced();
}

void CreateFailureShow() {
    ErrorBeep();
    ErrorShow({"Error Creating Report File"});
}

void WriteFailureShow() {
    ErrorBeep();
    ErrorShow({"Error Writing Report File"});
}

void EmptyShow(ReportKind kind) {
    ErrorBeep();
    InformationShow({kind == ReportKind::songList ? "No Songs in file" : "No Albums in file"});
}

void ReadFailureShow(const ReportOutcome& outcome) {
    ErrorBeep();
    const std::string table = outcome.table == ReportTable::songs ? "Song" : "Album";
    ErrorShow(
        {"Error Reading " + table + " Table", "(error " + std::to_string(outcome.code) + ")"});
}

// The file dialog "Save Report as"; the chosen file's full name, or nothing.
bool FileNameAsk(std::string& fileName) {
    ui::Application* app = ui::Application::Current();
    ui::Desktop* desktop = app ? app->DesktopGet() : nullptr;
    if (!desktop) return false;
    ui::FileDialog dialog("*.RPT", "Save Report as", "~N~ame",
                          ui::fileDialogOk | ui::fileDialogCancel, kReportFileHistory);
    // Run on the desktop, where the dialog's own message boxes (a folder that
    // does not exist) open above it rather than behind it.
    if (desktop->ExecView(dialog) != ui::cmOk) return false;
    fileName = dialog.FileName();
    return !fileName.empty();
}

void FileReportRun(ReportJob& job) {
    // Refuses the catalogue's own files, as one that cannot be created.
    OutputFile file(job.fileName);
    file.InterruptionCheckSet(ReportStopRequested);  // a FIFO waits for its reader
    if (!file.Open()) {
        if (!ReportStopRequested()) CreateFailureShow();
        return;
    }
    ReportCommandsDisable();
    FileReportWriter writer(file);
    job.outcome = ReportWrite(job.kind, {SongTable, AlbumTable}, writer, false);
    switch (job.outcome.end) {
        case ReportEnd::complete:
            if (!ReportFileCommit(file)) WriteFailureShow();
            break;
        case ReportEnd::noRecord:
            // The named file is left empty, as the report is.
            if (!ReportFileCommit(file)) WriteFailureShow();
            EmptyShow(job.kind);
            break;
        case ReportEnd::readFailed:
            file.Discard();
            ReadFailureShow(job.outcome);
            break;
        case ReportEnd::outputFailed:
            file.Discard();
            WriteFailureShow();
            break;
    }
    ReportCommandsEnable();
}

void PagedReportRun(ReportJob& job) {
    const bool screen = job.device == ReportDevice::screen;
    PageFileWriter writer(screen);
    if (!writer.Begin()) {
        CreateFailureShow();
        return;
    }
    ReportCommandsDisable();
    job.outcome = ReportWrite(job.kind, {SongTable, AlbumTable}, writer, screen);
    const bool closed = writer.Finish();
    if (job.outcome.end == ReportEnd::complete && !closed)
        job.outcome.end = ReportEnd::outputFailed;
    job.pageCount = writer.PageCount();

    switch (job.outcome.end) {
        case ReportEnd::complete:
            break;
        case ReportEnd::noRecord:
            PageFilesErase(job.pageCount);
            EmptyShow(job.kind);
            ReportCommandsEnable();
            return;
        case ReportEnd::readFailed:
            ReadFailureShow(job.outcome);
            break;
        case ReportEnd::outputFailed:
            if (writer.CreateFailed())
                CreateFailureShow();
            else
                WriteFailureShow();
            break;
    }
    if (screen && job.outcome.records > 0) {
        // The window shows what was written, also after a failure; a report
        // that stopped before its first record has nothing to show.
        ViewReport(ReportWindowTitle(job.kind), job.pageCount);
        return;
    }
    if (job.outcome.end != ReportEnd::complete) {
        PageFilesErase(job.pageCount);
        ReportCommandsEnable();
        return;
    }
    PrintReport(job.kind);
}

}  // namespace

void ReportJobRun(ReportKind kind) {
    ReportJob job;
    job.kind = kind;
    job.device = OutputDeviceAsk();
    if (job.device == ReportDevice::cancelled) return;
    if (job.device == ReportDevice::file) {
        if (FileNameAsk(job.fileName)) FileReportRun(job);
        return;
    }
    PagedReportRun(job);
}
