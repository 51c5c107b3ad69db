// Filling the catalogue tables of the current directory for report tests:
// songs and albums are stored with every index entry, without the journal
// (so that hundreds of them take no time), and the tables are flushed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"
#include "reports/text/report_layouts.h"
#include "reports/text/report_writer.h"
#include "tests/catalog/support/catalog_table_kit.h"

namespace reporttest {

// An album with the fields the reports show besides name and artist.
AlbumRecord Album(const std::string& name, const std::string& artist,
                  const std::string& releaseDate = "", const std::string& comment1 = "",
                  const std::string& comment2 = "", const std::string& comment3 = "");

// Creates both tables in the current directory and fills them (the engine
// is started for it and stopped after).
void CatalogCreate(const std::vector<SongRecord>& songs, const std::vector<AlbumRecord>& albums);

// `count` songs named "Song 0001" upwards.
std::vector<SongRecord> NumberedSongs(int count);

// A temporary catalogue directory, made the current one, with both tables
// created and open (without the journal) in a started engine.
class ReportTablesTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    ReportTables Tables() const { return {songs, albums}; }
    // The bytes of a file in the directory ("" when missing).
    std::string FileText(const std::string& name) const;
    bool FileExists(const std::string& name) const { return std::filesystem::exists(dir / name); }

    std::filesystem::path dir;
    DbTable* songs = nullptr;
    DbTable* albums = nullptr;

  private:
    std::filesystem::path previous_;
};

// Collects a report's bytes (each line and CR LF) and the counts it is given.
class TextWriter : public ReportWriter {
  public:
    bool LineWrite(std::string_view line) override;
    bool LinesCounted(int count) override;

    std::string text;
    std::vector<int> counted;
    int lines = 0;
    // Refuses every line after this many (negative: never).
    int refuseAfter = -1;
};

// The lines of a text with CR LF line ends.
std::vector<std::string> CrLfLines(const std::string& text);

}  // namespace reporttest
