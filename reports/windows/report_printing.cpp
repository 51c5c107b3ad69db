/*
 * Prints a finished report from page file 1 and then clears up after it. PrintReport shows the
 * notice while PrintPageFile reads the lines, opens the printer, builds the whole printed text in
 * memory and sends it. On success and failure alike the page file is then erased and the report
 * commands are enabled, so each print needs a newly written page file.
 */
#include "reports/windows/report_printing.h"

#include <memory>

#include "catalog/windows/catalog_messages.h"
#include "platform/printer/printer_device.h"
#include "reports/text/page_files.h"
#include "reports/text/print_format.h"
#include "reports/windows/report_commands.h"
#include "reports/windows/report_stop.h"
#include "settings/printer_config.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/static_text.h"

namespace {

// The "Printing" box on the desktop for as long as it lives.
class PrintingNotice {
  public:
    PrintingNotice() {
        ui::Application* app = ui::Application::Current();
        desktop_ = app ? app->DesktopGet() : nullptr;
        if (!desktop_) return;
        auto box = std::make_unique<ui::Dialog>(ui::Rect(1, 1, 40, 10), "Printing");
        box->options |= ui::optCentre;
        box->flags = 0;
        box->Insert(std::make_unique<ui::StaticText>(box->Extent().Grown(-2, -4),
                                                     "\x03 Printing...please wait"));
        box_ = desktop_->Insert(std::move(box));
        // Draws the box now, because printing holds up the program until it is done.
        app->Redraw();
    }
    ~PrintingNotice() {
        // The desktop took the box over; box_ only serves to find it again.
        if (desktop_ && box_) desktop_->Remove(box_);
        if (desktop_) desktop_->DrawView();
    }
    PrintingNotice(const PrintingNotice&) = delete;
    PrintingNotice& operator=(const PrintingNotice&) = delete;

  private:
    ui::Desktop* desktop_ = nullptr;
    ui::View* box_ = nullptr;
};

void PrinterFailureShow(const std::string& device) {
    ErrorBeep();
    ErrorShow({"Error Writing to " + device});
}

// Sends the text, asking on failures that may pass. False when it could not
// be sent; `cancelled` tells whether the user chose to stop.
bool Send(platform::PrinterDevice& printer, const std::string& text, const std::string& device,
          const ui::DeviceErrorAsk& ask, bool& cancelled) {
    // Notes a refusal to retry, so that PrintPageFile doesn't follow the user's answer with an
    // error message of its own.
    const ui::DeviceErrorAsk asked = [&](std::string_view name, int error) {
        const bool retry = ask && ask(name, error);
        if (!retry) cancelled = true;
        return retry;
    };
    return ui::DeviceWriteWith(
        [&printer](const void* data, size_t size) { return printer.Write(data, size); }, text,
        device, asked);
}

bool PrintPageFile(ReportKind kind, const ui::DeviceErrorAsk& ask) {
    const std::string device = PrinterConfig.printerDevice.Text();
    bool readable = false;
    // Read whole before the printer is opened, so an unreadable file sends nothing to it.
    const std::vector<std::string> lines = ReportLinesRead(PageFileName(1), readable);
    if (!readable) {
        ErrorBeep();
        ErrorShow({"Error Reading Report File"});
        return false;
    }

    platform::PrinterDevice printer;
    printer.StopCheckSet(ReportStopRequested);
    while (!printer.Open(device)) {
        if (!ask || !ask(device, printer.Error())) return false;
    }

    PrintFormatter format(kind,
                          {PrinterConfig.landscapeCode.Text(), PrinterConfig.compressedCode.Text(),
                           PrinterConfig.resetCode.Text()});
    // The page file is in memory already; its printed form is sent at once.
    std::string printed = format.Begin();
    // The formatter carries the page number and line count from call to call, so the lines must go
    // through it once each and in order.
    for (const std::string& line : lines) printed += format.Line(line);
    printed += format.End();
    bool cancelled = false;
    if (!Send(printer, printed, device, ask, cancelled)) {
        printer.Close();
        if (!cancelled && !ReportStopRequested()) PrinterFailureShow(device);
        return false;
    }
    // Closing can still bring up an error, so the report counts as sent only after it.
    if (!printer.Close()) {
        if (!ReportStopRequested()) PrinterFailureShow(device);
        return false;
    }
    return true;
}

}  // namespace

bool PrintReport(ReportKind kind, const ui::DeviceErrorAsk& ask) {
    bool sent = false;
    {
        PrintingNotice notice;
        sent = PrintPageFile(kind, ask);
    }
    PageFileErase(1);
    // Held back until the page file is gone, since a new report may write page files too.
    ReportCommandsEnable();
    return sent;
}
