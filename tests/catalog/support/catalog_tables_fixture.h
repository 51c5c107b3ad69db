// Both catalogue tables, created empty in a fresh directory and opened
// journaled as the program opens them, with helpers to fill them, read back
// what the records and indexes hold, judge whether they are sound, and run a
// change with each of its file calls failing in turn.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"
#include "tests/catalog/support/catalog_table_kit.h"
#include "tests/engine/support/engine_test_kit.h"

class CatalogTablesTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void TablesOpen();
    void TablesClose();

    // Stored as the entry windows store them; the test fails when refused.
    RecordNumber SongAdd(const std::string& name, const std::string& artist,
                         const std::string& album);
    RecordNumber AlbumAdd(const std::string& name, const std::string& artist,
                          const std::string& label = "");

    // Every entry of index k in key order.
    std::vector<KeyEntry> Entries(DbTable* table, int keyNumber);
    SongRecord SongAt(RecordNumber number);
    AlbumRecord AlbumAt(RecordNumber number);
    // The records in use, by slot.
    std::vector<std::pair<RecordNumber, SongRecord>> SongsInUse();
    std::vector<std::pair<RecordNumber, AlbumRecord>> AlbumsInUse();

    // Both tables are sound: every index passes the index checker, holds
    // exactly one entry per record in use with that record's key and nothing
    // else, and the maintenance tool's check finds nothing to report.
    void ExpectSound(const std::string& where);

    // Runs `change` once on the tables as they are now, counting its file
    // calls; then, for every n, puts the tables back as they were, runs it
    // with the nth call failing, and calls `check` (fired: the fault
    // happened). After each run both tables are judged sound, then closed and
    // opened again (recovery) and judged once more. At the end the tables
    // are back as they were before.
    void EveryCallFailing(const std::function<void()>& change,
                          const std::function<void(bool fired, const std::string& where)>& check);

    TempDir dir;
    DbTable* songs = nullptr;
    DbTable* albums = nullptr;

  private:
    StartedEngine engine_;
    TempDir saved_;
};
