/*
 * Gives each test its own directory, a running engine and an empty song table in the global
 * SongTable. SetUp builds these in that order and TearDown undoes them in reverse. Reads and
 * writes go through the engine, whose outcome is left in the global DbStatus and so has to be
 * checked right after each call.
 */
#include "tests/catalog_windows/support/song_table_fixture.h"

#include <unistd.h>

#include <array>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/engine_start.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"

void SongTableTest::SetUp() {
    previous_ = std::filesystem::current_path();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cadenzo-songs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // Before the engine starts, so that files named without a directory land in the temporary one.
    std::filesystem::current_path(dir);

    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    songTableDefinition.Create();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(SongTable, songTableDefinition.openName, true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

void SongTableTest::TearDown() {
    if (SongTable) TableClose(SongTable);
    SongTable = nullptr;
    EngineStop();
    // Back out of the directory before it is removed.
    std::filesystem::current_path(previous_);
    // The overload with an error code does not throw, so a failed removal cannot fail the test.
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

std::vector<KeyEntry> SongTableTest::Entries(int keyNumber) {
    return KeyEntries(SongTable, keyNumber);
}

SongRecord SongTableTest::Stored(RecordNumber number) {
    std::array<uint8_t, SongRecord::storedSize> bytes{};
    // The slot's raw bytes are read and decoded here, without going through the catalogue's own
    // reading code.
    RecordGet(SongTable, number, bytes);
    EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
    return SongRecord::Decode(bytes.data());
}

int SongTableTest::Count() {
    return RecordCount(SongTable);
}
