// Songs and albums as rows of the tool's CSV files (UTF-8), and the checks an
// imported row passes before it is stored: no field may hold a control
// character (a line break, a tab, NUL: export could not give it back), every
// field must be convertible to code page 437 and fit its capacity as given;
// then the article rule and the required-field and release-date checks of
// the entry windows apply.
//   songs:  name,artist,album
//   albums: name,artist,label,release_date,category,media,comment1,comment2,comment3
// media is a ';'-separated list of CD, LP, Cassette, 45, EP, DAT. The columns
// of a file may come in any order; the rows are put in this order by the
// header's ColumnOrder before they are checked.
#pragma once

#include <string>
#include <vector>

#include "catalog/records/catalog_records.h"

extern const std::vector<std::string> songColumns;
extern const std::vector<std::string> albumColumns;

// The required columns: a header must name them (songs: all three; albums:
// name and artist). The others may be left out and are then empty.
extern const std::vector<std::string> songRequiredColumns;
extern const std::vector<std::string> albumRequiredColumns;

// Where each of the table's columns stands in a file: for column i of
// `columns`, the index of its field in a row of the file, or -1 when the file
// has no such column (an empty field then).
struct ColumnOrder {
    std::vector<int> fieldOf;
    std::size_t fieldCount = 0;  // the fields of every row of the file
};

// Reads a header row: each name matched to a column without regard to letter
// case and to spaces around it. False, with the reason naming the column,
// for an unknown name, a name given twice or a required column missing.
bool HeaderRead(const std::vector<std::string>& header, const std::vector<std::string>& columns,
                const std::vector<std::string>& required, ColumnOrder& order, std::string& reason);

// A row of the file in the table's column order; false (the reason says how
// many fields) when it has another number of fields than the header.
bool RowInOrder(const std::vector<std::string>& row, const ColumnOrder& order,
                std::vector<std::string>& ordered, std::string& reason);

// The record of a row, or false and the reason it is refused.
bool SongFromRow(const std::vector<std::string>& row, SongRecord& song, std::string& reason);
bool AlbumFromRow(const std::vector<std::string>& row, AlbumRecord& album, std::string& reason);

std::vector<std::string> SongToRow(const SongRecord& song);
std::vector<std::string> AlbumToRow(const AlbumRecord& album);

// "CD;LP" for the bits 1 and 2; false for an unknown name.
std::string MediaText(uint16_t media);
bool MediaParse(const std::string& text, uint16_t& media, std::string& reason);
