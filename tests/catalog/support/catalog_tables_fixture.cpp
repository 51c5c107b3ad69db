#include "tests/catalog/support/catalog_tables_fixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/table_definitions.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/fault_injection.h"
#include "tools/cadenzo_tool/table_check.h"

namespace fs = std::filesystem;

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

namespace {

template <class Record>
std::vector<std::pair<RecordNumber, Record>> InUse(DbTable* table) {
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

}  // namespace

void CatalogTablesTest::SetUp() {
    for (const CatalogTableDefinition* def : {&songTableDefinition, &albumTableDefinition}) {
        TableCreate(dir / std::string(def->openName), int32_t(def->recordLength), def->keyCount,
                    def->keys);
        ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    }
    TablesOpen();
}

void CatalogTablesTest::TearDown() {
    TablesClose();
}

void CatalogTablesTest::TablesOpen() {
    TableOpen(songs, dir / "Song", true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(albums, dir / "Album", true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

void CatalogTablesTest::TablesClose() {
    if (songs) TableClose(songs);
    if (albums) TableClose(albums);
    songs = albums = nullptr;
}

RecordNumber CatalogTablesTest::SongAdd(const std::string& name, const std::string& artist,
                                        const std::string& album) {
    RecordNumber number = 0;
    EXPECT_EQ(SongStore(songs, MakeSong(name, artist, album), number).outcome, ChangeOutcome::done)
        << name;
    return number;
}

RecordNumber CatalogTablesTest::AlbumAdd(const std::string& name, const std::string& artist,
                                         const std::string& label) {
    RecordNumber number = 0;
    EXPECT_EQ(AlbumStore(albums, MakeAlbum(name, artist, label), number).outcome,
              ChangeOutcome::done)
        << name;
    return number;
}

std::vector<KeyEntry> CatalogTablesTest::Entries(DbTable* table, int keyNumber) {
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

SongRecord CatalogTablesTest::SongAt(RecordNumber number) {
    SongRecord r;
    EXPECT_TRUE(SongRead(songs, number, r)) << DbStatus.code;
    return r;
}

AlbumRecord CatalogTablesTest::AlbumAt(RecordNumber number) {
    AlbumRecord r;
    EXPECT_TRUE(AlbumRead(albums, number, r)) << DbStatus.code;
    return r;
}

std::vector<std::pair<RecordNumber, SongRecord>> CatalogTablesTest::SongsInUse() {
    return InUse<SongRecord>(songs);
}

std::vector<std::pair<RecordNumber, AlbumRecord>> CatalogTablesTest::AlbumsInUse() {
    return InUse<AlbumRecord>(albums);
}

void CatalogTablesTest::ExpectSound(const std::string& where) {
    auto order = [](const KeyEntry& a, const KeyEntry& b) {
        return a.recordNumber != b.recordNumber ? a.recordNumber < b.recordNumber : a.key < b.key;
    };
    auto indexes = [&](DbTable* table, const auto& records, const std::string& name) {
        for (int k = 1; k <= table->keyCount; ++k) {
            IndexCheckReport report;
            EXPECT_TRUE(IndexCheck(table, k, report)) << where << ", " << name << " key " << k;
            EXPECT_TRUE(report.Clean())
                << where << ", " << name << " key " << k << ": " << report.Summary();
            std::vector<KeyEntry> expected;
            for (const auto& [n, r] : records) expected.push_back({n, RecordKey(r, k)});
            auto actual = Entries(table, k);
            std::sort(expected.begin(), expected.end(), order);
            std::sort(actual.begin(), actual.end(), order);
            EXPECT_EQ(actual, expected) << where << ", " << name << " key " << k;
        }
    };
    indexes(songs, SongsInUse(), "songs");
    indexes(albums, AlbumsInUse(), "albums");

    auto describe = [](const std::uint8_t*) { return std::string("record"); };
    for (auto [table, def] :
         {std::pair{songs, &songTableDefinition}, std::pair{albums, &albumTableDefinition}}) {
        TableCheckResult result = TableCheck(table, *def, describe);
        for (const CheckFinding& f : result.findings)
            EXPECT_EQ(f.kind, CheckFinding::Kind::note)
                << where << ", " << def->openName << ": " << f.text;
    }
}

void CatalogTablesTest::Snapshot(const std::string& from, const std::string& to) {
    for (const auto& entry : fs::directory_iterator(to)) fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(from))
        fs::copy_file(entry.path(), fs::path(to) / entry.path().filename());
}

void CatalogTablesTest::EveryCallFailing(
    const std::function<void()>& change,
    const std::function<void(bool fired, const std::string& where)>& check) {
    TablesClose();
    Snapshot(dir.path(), saved_.path());
    TablesOpen();
    int calls = 0;
    {
        FaultInjector counting;
        change();
        calls = counting.Count(FileCall::any);
    }
    check(false, "no fault");
    ExpectSound("no fault");
    ASSERT_GT(calls, 10);
    for (int n = 1; n <= calls; ++n) {
        const std::string where = "call " + std::to_string(n) + " of " + std::to_string(calls);
        TablesClose();
        Snapshot(saved_.path(), dir.path());
        TablesOpen();
        bool fired;
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            change();
            fired = faults.Fired();
        }
        ExpectSound(where);
        check(fired, where);
        TablesClose();
        TablesOpen();
        ExpectSound(where + ", reopened");
        check(fired, where + ", reopened");
    }
    TablesClose();
    Snapshot(saved_.path(), dir.path());
    TablesOpen();
}
