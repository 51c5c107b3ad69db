#include "tests/catalog_windows/support/song_table_fixture.h"

#include <unistd.h>

#include <array>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/engine_start.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"

SongRecord MakeSong(const std::string& name, const std::string& artist, const std::string& album) {
    SongRecord r;
    r.name.Assign(name);
    r.artist.Assign(artist);
    r.album.Assign(album);
    return r;
}

void SongTableTest::SetUp() {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cadenzo-songs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    std::filesystem::current_path(dir);

    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    const CatalogTableDefinition& def = songTableDefinition;
    std::vector<KeyDescription> keys;
    for (int k = 0; k < def.keyCount; ++k)
        keys.push_back({def.keys[k].keyLength, uint8_t(def.keys[k].duplicatesAllowed ? 1 : 0)});
    TableCreate(def.openName, int32_t(def.recordLength), def.keyCount, keys);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(SongTable, def.openName, true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

void SongTableTest::TearDown() {
    if (SongTable) TableClose(SongTable);
    SongTable = nullptr;
    EngineStop();
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

RecordNumber SongTableTest::Add(const std::string& name, const std::string& artist,
                                const std::string& album) {
    RecordNumber number = 0;
    EXPECT_EQ(SongStore(SongTable, MakeSong(name, artist, album), number).outcome,
              ChangeOutcome::done)
        << name;
    return number;
}

std::vector<IndexEntry> SongTableTest::Entries(int keyNumber) {
    std::vector<IndexEntry> out;
    RecordNumber number = 0;
    KeyString key;
    KeySearch(SongTable, keyNumber, number, key);
    while (DbStatus.ok) {
        out.push_back({number, key.Text()});
        KeyNext(SongTable, keyNumber, number, key);
    }
    return out;
}

SongRecord SongTableTest::Stored(RecordNumber number) {
    std::array<uint8_t, SongRecord::storedSize> bytes{};
    RecordGet(SongTable, number, bytes);
    EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
    return SongRecord::Decode(bytes.data());
}

int SongTableTest::Count() {
    return RecordCount(SongTable);
}
