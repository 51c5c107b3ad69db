/*
 * Shows a report's numbered page files in a scrolling window. Key presses change the viewer's page
 * number, and PageLoad then reads that page and steps back if it cannot be had. The window turns
 * Esc into a close command and enables the report commands as it passes the close on. The page
 * files belong to the viewer, whose destructor erases them.
 */
#include "reports/windows/report_window.h"

#include "catalog/windows/catalog_messages.h"
#include "platform/terminal/key_codes.h"
#include "reports/text/page_files.h"
#include "reports/windows/report_commands.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/scroll_bar.h"

namespace {

constexpr int kViewerColumns = 170;
constexpr int kViewerRows = 200;
constexpr size_t kTitleMax = 80;

}  // namespace

ReportPageViewer::ReportPageViewer(const ui::Rect& bounds, ui::ScrollBar* horizontal,
                                   ui::ScrollBar* vertical, int pageCount)
    : ui::TextLineViewer(bounds, horizontal, vertical), pageCount_(pageCount) {
    // Rows follow the line count: a detail page file may hold more than 200.
    LimitsSet(kViewerColumns, kViewerRows, true);
    PageLoad();
}

ReportPageViewer::~ReportPageViewer() {
    PageFilesErase(pageCount_);
}

void ReportPageViewer::PageLoad() {
    LinesClear();
    bool ok = false;
    std::vector<std::string> lines;
    if (page_ >= 1 && page_ <= pageCount_) lines = ReportLinesRead(PageFileName(page_), ok);
    // Both a page number out of range and an unreadable file end up here. With 3 pages, "+" on
    // page 3 makes page_ 4, the read is skipped, and page_ goes back to 3, which is loaded again.
    if (!ok) {
        ErrorBeep();
        if (page_ > 1) --page_;
        lines = ReportLinesRead(PageFileName(page_), ok);
        if (!ok) {
            ErrorShow({"Error Reading Report File"});
            return;
        }
    }
    for (const std::string& line : lines) LineAdd(line.empty() ? std::string_view("  ") : line);
}

void ReportPageViewer::HandleEvent(ui::Event& ev) {
    if (ev.kind == ui::EventKind::keyPress && (ev.key.charCode == '+' || ev.key.charCode == '-')) {
        // No upper limit is tested here, because PageLoad corrects a number past the last page.
        if (ev.key.charCode == '+') {
            ++page_;
        } else if (page_ > 1) {
            --page_;
        } else {
            ErrorBeep();
        }
        ev.Consume(this);
        PageLoad();
        ScrollTo(0, 0);
        DrawView();
        return;
    }
    ui::TextLineViewer::HandleEvent(ev);
}

ReportWindow::ReportWindow(const ui::Rect& bounds, std::string title, int pageCount)
    : ui::Window(bounds, title.substr(0, kTitleMax), 0) {
    options |= ui::optCentre;
    ui::ScrollBar* vertical = ui::StandardScrollBarAdd(*this, true, true);
    ui::ScrollBar* horizontal = ui::StandardScrollBarAdd(*this, false, true);
    // The scroll bars are created first because the viewer's constructor takes pointers to them.
    viewer_ = Insert(std::make_unique<ReportPageViewer>(Extent().Grown(-2, -2), horizontal,
                                                        vertical, pageCount));
}

void ReportWindow::HandleEvent(ui::Event& ev) {
    if (ev.IsKey(keys::esc)) ev = ui::Event::Command(ui::cmWindowClose);
    // A close command without an addressee counts as meant for this window. The commands are
    // enabled before the base class handles the close, so nothing here touches the window
    // afterwards.
    if (ev.IsCommand(ui::cmWindowClose) && (ev.message.info == nullptr || ev.message.info == this))
        ReportCommandsEnable();
    ui::Window::HandleEvent(ev);
}

ReportWindow* ViewReport(std::string_view title, int pageCount) {
    ui::Application* app = ui::Application::Current();
    if (!app || !app->DesktopGet()) return nullptr;
    app->helpContext = hcReportView;
    auto window =
        std::make_unique<ReportWindow>(ui::Rect(1, 1, 70, 19), std::string(title), pageCount);
    return app->DesktopGet()->Insert(std::move(window));
}
