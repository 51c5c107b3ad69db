// The three report layouts. Each walks its table by index 1 from the first
// entry of all, so that every record is listed in key order (names that
// begin with a digit, a space or punctuation come before "A"), and writes
// its lines through a ReportWriter:
//   song list     one line of 170 characters per song: Name, Artist filled to
//                 60 columns each, Album filled to 50
//   album list    one line of 120 characters per album: AlbumName, Artist
//                 filled to 60 columns each
//   album detail  one block per album: its name, artist and release date, the
//                 names of the songs whose Album has the same index-3 key (in
//                 record number order), its comments, and the block's end:
//                 a rule of 30 equals signs between empty lines on the
//                 screen, a line holding one line feed elsewhere
// Fields are written as stored. List reports count one line per record for
// the page files; the detail counts 7 + 1 per song + 9 per block, so page
// files switch only between blocks.
//
// A failed record read or index step (other than the end of the index)
// stops the report and says which table failed; so does a refused write.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"
#include "reports/text/report_kind.h"
#include "reports/text/report_writer.h"

struct ReportTables {
    DbTable* songs = nullptr;
    DbTable* albums = nullptr;
};

enum class ReportEnd : std::uint8_t {
    complete,      // every record written
    noRecord,      // the table holds no record: nothing written
    readFailed,    // a table could not be read: `table` and `code` say which and why
    outputFailed,  // the writer refused a line or a page switch
};

enum class ReportTable : std::uint8_t { songs, albums };

struct ReportOutcome {
    ReportEnd end = ReportEnd::complete;
    ReportTable table = ReportTable::songs;
    std::uint16_t code = 0;
    long records = 0;  // songs (song list) or albums reported
};

inline constexpr int kSongListLineLength = 170;
inline constexpr int kAlbumListLineLength = 120;

std::string SongListLine(const SongRecord& song);
std::string AlbumListLine(const AlbumRecord& album);

// Writes the report of `kind`. `forScreen` selects the detail's block end.
ReportOutcome ReportWrite(ReportKind kind, const ReportTables& tables, ReportWriter& out,
                          bool forScreen);
