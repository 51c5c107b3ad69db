/*
 * Turns report lines into the bytes sent to a printer: Begin gives the setup codes, Line the text
 * with headings and page breaks, End the last form feed and the reset. lineCounter_ carries the
 * position on the page from one Line call to the next, and 1 means the top of a page. A landscape
 * code in codes_ selects whole lines; without one, wide lines are folded into pieces.
 */
#include "reports/text/print_format.h"

namespace {

constexpr char kEsc = 27;
constexpr char kFormFeed = 12;
constexpr std::string_view kLineEnd = "\r\n";

// Characters `first` to `last` (counted from 1) of a line, as far as it goes.
std::string_view Columns(std::string_view line, size_t first, size_t last) {
    // A line of 80 characters asked for 61 to 110 gives its last 20; one of 60 gives an empty
    // piece, which still prints as an empty line, so each record keeps its height.
    if (line.size() < first) return {};
    return line.substr(first - 1, last - first + 1);
}

void LineAdd(std::string& out, std::string_view text) {
    out.append(text);
    out.append(kLineEnd);
}

}  // namespace

std::string PrintFormatter::Begin() const {
    std::string out;
    const std::string compressed = std::string(1, kEsc) + codes_.compressed;
    switch (kind_) {
        case ReportKind::songList:
            LineAdd(out, codes_.landscape.empty()
                             ? compressed
                             : std::string(1, kEsc) + codes_.landscape + compressed);
            break;
        case ReportKind::albumList:
            LineAdd(out, compressed);
            break;
        case ReportKind::albumDetail:
            break;
    }
    return out;
}

// The limit is compared with the counter after a whole record. In landscape the song list's
// heading takes the counter from 1 to 5, and 39 lines bring it to 44.
int PrintFormatter::PageBreakAt() const {
    if (kind_ != ReportKind::songList) return 55;
    return codes_.landscape.empty() ? 60 : 44;
}

std::string PrintFormatter::Line(std::string_view line) {
    std::string out;
    // The heading waits for the first line of a page, so a page break alone never prints one.
    if (lineCounter_ == 1) {
        LineAdd(out, ReportHeading(kind_));
        LineAdd(out, "Page " + std::to_string(pageNumber_));
        LineAdd(out, "");
        LineAdd(out, "");
        lineCounter_ += 4;
    }
    if (!codes_.landscape.empty()) {
        LineAdd(out, line);
        lineCounter_ += 1;
    } else {
        switch (kind_) {
            // Folding prints three pieces of 50 and a blank line, leaving out columns 51 to 60 and
            // 111 to 120.
            case ReportKind::songList:
                LineAdd(out, Columns(line, 1, 50));
                LineAdd(out, Columns(line, 61, 110));
                LineAdd(out, Columns(line, 121, 170));
                LineAdd(out, "");
                lineCounter_ += 4;
                break;
            case ReportKind::albumList:
                LineAdd(out, Columns(line, 1, 50));
                LineAdd(out, Columns(line, 61, 110));
                LineAdd(out, "");
                lineCounter_ += 3;
                break;
            case ReportKind::albumDetail:
                LineAdd(out, Columns(line, 1, 70));
                lineCounter_ += 1;
                break;
        }
    }
    // Tested only between records, so a folded record is never split. Folded songs count 4 each:
    // 14 of them take the counter from 5 to 61, past the limit of 60.
    if (lineCounter_ >= PageBreakAt()) {
        LineAdd(out, std::string(1, kFormFeed));
        lineCounter_ = 1;
        ++pageNumber_;
    }
    return out;
}

// The form feed comes before the reset, so the last page is ejected while the report's settings
// still hold.
std::string PrintFormatter::End() const {
    std::string out;
    LineAdd(out, std::string(1, kFormFeed));
    LineAdd(out, std::string(1, kEsc) + codes_.reset);
    return out;
}
