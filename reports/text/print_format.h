// The printed form of a report: what goes to the printer for the lines of
// its page file. Every printed line ends with CR LF; ESC is byte 27.
//   set-up   song list: ESC compressed, or ESC landscape ESC compressed when a
//            landscape code is set; album list: ESC compressed; detail: none
//   heading  at the top of every page: the report's name, "Page N", two
//            empty lines
//   lines    with a landscape code each line whole; otherwise the song list
//            as three lines (columns 1-50, 61-110, 121-170) and an empty
//            line, the album list as two (1-50, 61-110) and an empty line,
//            the detail cut to 70 columns
//   pages    a form feed line once 60 lines are counted on a song list page
//            (44 with a landscape code), 55 on the others; heading included
//   end      a form feed line, then ESC reset
// The bold code is never sent.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "reports/text/report_kind.h"

struct PrintCodes {
    std::string landscape;  // empty: no landscape mode
    std::string compressed;
    std::string reset;
};

class PrintFormatter {
  public:
    PrintFormatter(ReportKind kind, PrintCodes codes) : kind_(kind), codes_(std::move(codes)) {}

    // The set-up line, sent once before the first line.
    std::string Begin() const;
    // One line of the page file in its printed form, with the heading before
    // it at the top of a page and the form feed after it at the bottom.
    std::string Line(std::string_view line);
    // The closing form feed and reset.
    std::string End() const;

    int PageNumber() const { return pageNumber_; }

  private:
    int PageBreakAt() const;

    ReportKind kind_;
    PrintCodes codes_;
    int pageNumber_ = 1;
    int lineCounter_ = 1;
};
