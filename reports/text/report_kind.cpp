/*
 * Maps command numbers to report kinds and kinds to their texts with plain switches that keep no
 * state.
 */
#include "reports/text/report_kind.h"

std::optional<ReportKind> ReportKindOf(std::uint16_t command) {
    switch (command) {
        case 205:
            return ReportKind::songList;
        case 206:
            return ReportKind::albumList;
        case 207:
            return ReportKind::albumDetail;
        default:
            // A number such as 208 has no report; callers must test the result before using it.
            return std::nullopt;
    }
}

std::string_view ReportHeading(ReportKind kind) {
    switch (kind) {
        case ReportKind::songList:
            return "Song List Report";
        case ReportKind::albumList:
            return "Album List Report";
        case ReportKind::albumDetail:
            // Leaves the switch so that the return below ends every remaining path.
            break;
    }
    return "Album Detail Report";
}

std::string_view ReportWindowTitle(ReportKind kind) {
    switch (kind) {
        case ReportKind::songList:
            return "Song Report";
        case ReportKind::albumList:
            return "Album Report";
        case ReportKind::albumDetail:
            break;
    }
    return "Album Detail Report";
}
