// Table names and the file names formed from them.
//
// Rules: all spaces are removed from the table name; a semicolon splits it
// into the data base name (before) and the index base name (after), else both
// are the whole name. A file name is the base with its extension replaced when
// the last dot is not followed by a '/' anywhere after it, otherwise with a
// dot and the extension appended, then cut to 64 characters.
#pragma once

#include <string>
#include <string_view>

struct TableNames {
    std::string dataBase;
    std::string indexBase;
};

TableNames TableNamesSplit(std::string_view tableName);

// base + extension by the extension rule, cut to 64 characters.
std::string TableFileName(std::string_view base, std::string_view extension);

inline constexpr std::string_view kDataExtension = "DAT";
inline constexpr std::string_view kIndexExtension = "IX";
inline constexpr std::string_view kJournalExtension = "DIA";
inline constexpr std::string_view kSaveExtension = "SAV";
inline constexpr std::string_view kMessageExtension = "MSG";
