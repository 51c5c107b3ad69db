// The three reports. Each is numbered by the command that asks for it, so
// that the number is the same in the menus, the job and the printed form.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class ReportKind : std::uint16_t {
    songList = 205,
    albumList = 206,
    albumDetail = 207,
};

// The kind for a command number, or nothing.
std::optional<ReportKind> ReportKindOf(std::uint16_t command);

// The printed heading's first line: "Song List Report", "Album List Report",
// "Album Detail Report".
std::string_view ReportHeading(ReportKind kind);
// The report window's title: "Song Report", "Album Report", "Album Detail Report".
std::string_view ReportWindowTitle(ReportKind kind);
