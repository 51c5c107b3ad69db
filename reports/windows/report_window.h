// The report window: a screen report's page files, one at a time, in a
// scrolling viewer. "+" shows the next page file and "-" the previous one
// (each from its top); past the last page, or before the first, a tone
// sounds and the nearest page is shown again. Esc closes the window;
// closing it enables the report commands again, and destroying it (closed,
// or at the program's end) erases the page files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text_line_viewer.h"
#include "ui/window.h"

inline constexpr std::uint16_t hcReportView = 38;

class ReportPageViewer : public ui::TextLineViewer {
  public:
    // Shows page 1 of `pageCount` page files.
    ReportPageViewer(const ui::Rect& bounds, ui::ScrollBar* horizontal, ui::ScrollBar* vertical,
                     int pageCount);
    ~ReportPageViewer() override;

    int Page() const { return page_; }
    int PageCount() const { return pageCount_; }

    void HandleEvent(ui::Event& ev) override;

  private:
    // Loads page_, or the page before it when it cannot be read.
    void PageLoad();

    int page_ = 1;
    int pageCount_;
};

class ReportWindow : public ui::Window {
  public:
    ReportWindow(const ui::Rect& bounds, std::string title, int pageCount);

    ReportPageViewer* Viewer() const { return viewer_; }
    void HandleEvent(ui::Event& ev) override;

  private:
    ReportPageViewer* viewer_ = nullptr;
};

// Opens the report window on the desktop (help context 38), not modal.
ReportWindow* ViewReport(std::string_view title, int pageCount);
