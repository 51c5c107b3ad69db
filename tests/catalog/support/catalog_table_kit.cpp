/*
 * Stores records one engine call at a time and proves that a table's indexes agree with its
 * records. Storing adds the record first, because its number goes into every key entry. Checking
 * runs the other way: it reads the records in use, derives the keys they should have and compares
 * them with a walk of each index. Engine calls report through the global DbStatus, so it is read
 * right after the call it belongs to.
 */
#include "tests/catalog/support/catalog_table_kit.h"

#include <algorithm>
#include <filesystem>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/table_definitions.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "tools/cadenzo_tool/table_check.h"

namespace fs = std::filesystem;

namespace {

// A failed ASSERT returns from this function only, so the calling test runs on, and a record
// refused at key 2 keeps its entry in index 1.
template <class Record>
void StoreAll(DbTable* table, const Record& record, const std::string& name) {
    auto bytes = record.Encode();
    RecordNumber n = 0;
    RecordAdd(table, n, bytes);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    for (int k = 1; k <= table->keyCount; ++k) {
        KeyAdd(table, k, n, KeyString(RecordKey(record, k)));
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code << " " << name;
    }
}

template <class Record>
void IndexesExpectSound(DbTable* table, const std::string& where) {
    const auto records = RecordsInUse<Record>(table);
    // Sorts by record number, then key, so {2, "B"} comes before {3, "A"}. Both lists get the same
    // order, and since they are compared as whole vectors, a missing, foreign or doubled entry
    // fails. The order within the index is not judged by this comparison.
    auto order = [](const KeyEntry& a, const KeyEntry& b) {
        return a.recordNumber != b.recordNumber ? a.recordNumber < b.recordNumber : a.key < b.key;
    };
    for (int k = 1; k <= table->keyCount; ++k) {
        IndexCheckReport report;
        EXPECT_TRUE(IndexCheck(table, k, report)) << where << ", key " << k;
        EXPECT_TRUE(report.Clean()) << where << ", key " << k << ": " << report.Summary();
        std::vector<KeyEntry> expected;
        for (const auto& [n, r] : records) expected.push_back({n, RecordKey(r, k)});
        auto actual = KeyEntries(table, k);
        std::sort(expected.begin(), expected.end(), order);
        std::sort(actual.begin(), actual.end(), order);
        EXPECT_EQ(actual, expected) << where << ", key " << k;
    }
}

}  // namespace

SongRecord MakeSong(const std::string& name, const std::string& artist, const std::string& album) {
    SongRecord r;
    r.name.Assign(name);
    r.artist.Assign(artist);
    r.album.Assign(album);
    return r;
}

AlbumRecord MakeAlbum(const std::string& name, const std::string& artist,
                      const std::string& label) {
    AlbumRecord r;
    r.albumName.Assign(name);
    r.artist.Assign(artist);
    r.label.Assign(label);
    return r;
}

void SongStoreAll(DbTable* table, const SongRecord& song) {
    StoreAll(table, song, song.name.Text());
}

void AlbumStoreAll(DbTable* table, const AlbumRecord& album) {
    StoreAll(table, album, album.albumName.Text());
}

// The walk stops at the first status that is not ok, whether the index ended or a read failed, and
// returns what it has so far. DbStatus is therefore never ok on return, and callers must not take
// that for an error.
std::vector<KeyEntry> KeyEntries(DbTable* table, int keyNumber) {
    std::vector<KeyEntry> out;
    RecordNumber number = 0;
    KeyString key;
    KeySearch(table, keyNumber, number, key);
    while (DbStatus.ok) {
        out.push_back({number, key.Text()});
        KeyNext(table, keyNumber, number, key);
    }
    return out;
}

void TablesExpectSound(DbTable* songs, DbTable* albums, const std::string& where) {
    IndexesExpectSound<SongRecord>(songs, where + ", songs");
    IndexesExpectSound<AlbumRecord>(albums, where + ", albums");
    auto describe = [](const std::uint8_t*) { return std::string("record"); };
    for (auto [table, def] :
         {std::pair{songs, &songTableDefinition}, std::pair{albums, &albumTableDefinition}}) {
        TableCheckResult result = TableCheck(table, *def, describe);
        // Notes are tolerated; a finding of another kind fails the test with its text.
        for (const CheckFinding& f : result.findings)
            EXPECT_EQ(f.kind, CheckFinding::Kind::note)
                << where << ", " << def->openName << ": " << f.text;
    }
}

void DirectoryCopy(const std::string& from, const std::string& to) {
    // Emptying comes first because copy_file without options throws when the target exists, and
    // because a file that `from` lacks would otherwise survive in the copy.
    for (const auto& entry : fs::directory_iterator(to)) fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(from))
        fs::copy_file(entry.path(), fs::path(to) / entry.path().filename());
}
