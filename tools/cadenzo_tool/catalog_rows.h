// Songs and albums as rows of the tool's CSV files (UTF-8), and the checks an
// imported row passes before it is stored: every field must be convertible
// to code page 437 and fit its capacity as given; then the article rule and
// the required-field and release-date checks of the entry windows apply.
//   songs:  name,artist,album
//   albums: name,artist,label,release_date,category,media,comment1,comment2,comment3
// media is a ';'-separated list of CD, LP, Cassette, 45, EP, DAT.
#pragma once

#include <string>
#include <vector>

#include "catalog/records/catalog_records.h"

extern const std::vector<std::string> songColumns;
extern const std::vector<std::string> albumColumns;

// True when the header row names the columns (letter case and spaces around
// names do not matter).
bool HeaderMatches(const std::vector<std::string>& row, const std::vector<std::string>& columns);

// The record of a row, or false and the reason it is refused.
bool SongFromRow(const std::vector<std::string>& row, SongRecord& song, std::string& reason);
bool AlbumFromRow(const std::vector<std::string>& row, AlbumRecord& album, std::string& reason);

std::vector<std::string> SongToRow(const SongRecord& song);
std::vector<std::string> AlbumToRow(const AlbumRecord& album);

// "CD;LP" for the bits 1 and 2; false for an unknown name.
std::string MediaText(uint16_t media);
bool MediaParse(const std::string& text, uint16_t& media, std::string& reason);
