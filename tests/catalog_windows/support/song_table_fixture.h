// A song table in a fresh temporary directory, opened as the program opens
// it (journaled) into the global SongTable, with helpers to read back what
// the indexes hold.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalog/records/catalog_records.h"
#include "engine/tables/db_table.h"
#include "tests/catalog/support/catalog_table_kit.h"

class SongTableTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Stores a song as Song Entry does (record, then one entry per index);
    // fails the test when it is refused.
    RecordNumber Add(const std::string& name, const std::string& artist, const std::string& album);

    // Every entry of index k in key order (walked with the engine's own
    // position of that index).
    std::vector<KeyEntry> Entries(int keyNumber);
    // The stored record of a slot.
    SongRecord Stored(RecordNumber number);
    // Records in use.
    int Count();

    std::filesystem::path dir;

  private:
    std::filesystem::path previous_;
};
