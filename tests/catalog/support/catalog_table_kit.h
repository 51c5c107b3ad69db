// Catalogue records in tests of any layer: records made from their texts,
// stored with every index entry, and what the tables hold read back and
// judged sound.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "catalog/records/catalog_records.h"
#include "engine/status.h"
#include "engine/tables/db_table.h"
#include "engine/tables/record_ops.h"

// One entry of an index.
struct KeyEntry {
    RecordNumber recordNumber = 0;
    std::string key;
    friend bool operator==(const KeyEntry&, const KeyEntry&) = default;
    friend void PrintTo(const KeyEntry& e, std::ostream* os) {
        *os << "{" << e.recordNumber << ", \"" << e.key << "\"}";
    }
};

SongRecord MakeSong(const std::string& name, const std::string& artist, const std::string& album);
AlbumRecord MakeAlbum(const std::string& name, const std::string& artist,
                      const std::string& label = "");

// Stores the record with its entry in every index, one engine operation after
// another (quick on a table without journal, where hundreds are wanted);
// fails the test when the engine refuses one.
void SongStoreAll(DbTable* table, const SongRecord& song);
void AlbumStoreAll(DbTable* table, const AlbumRecord& album);

// Every entry of index k in key order, walked with the engine's own position
// of that index.
std::vector<KeyEntry> KeyEntries(DbTable* table, int keyNumber);

// The records in use (status 0), slot by slot.
template <class Record>
std::vector<std::pair<RecordNumber, Record>> RecordsInUse(DbTable* table) {
    std::vector<std::pair<RecordNumber, Record>> out;
    for (RecordNumber n = 1; n <= table->descriptors[0].highestSlot; ++n) {
        std::array<uint8_t, Record::storedSize> bytes{};
        RecordGet(table, n, bytes);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        Record r = Record::Decode(bytes.data());
        if (r.status == 0) out.push_back({n, r});
    }
    return out;
}

// Both tables are sound: every index passes the index checker, holds exactly
// one entry per record in use with that record's key and nothing else, and
// the maintenance tool's check finds nothing to report.
void TablesExpectSound(DbTable* songs, DbTable* albums, const std::string& where);

// Empties directory `to` and copies every file of `from` into it.
void DirectoryCopy(const std::string& from, const std::string& to);
