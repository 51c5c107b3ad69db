/*
 * Keeps the two tables open for a test and can replay a change with each of its file calls
 * failing. The replay works on whole files: the directory is copied aside once and copied back
 * before each run. Tables are closed around every copy, so `songs` and `albums` point to newly
 * opened tables afterwards, and a change or check has to use the members rather than pointers it
 * kept.
 */
#include "tests/catalog/support/catalog_tables_fixture.h"

#include <cerrno>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/table_definitions.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/engine/support/fault_injection.h"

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

// Overwrites both pointers without closing anything, so tables that are open must go through
// TablesClose first.
void CatalogTablesTest::TablesOpen() {
    TableOpen(songs, dir / "Song", true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    TableOpen(albums, dir / "Album", true);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

void CatalogTablesTest::TablesClose() {
    // Either pointer can be null here, since GoogleTest calls TearDown even when SetUp failed
    // before both tables were open. Resetting them makes a second call harmless.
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
    return KeyEntries(table, keyNumber);
}

SongRecord CatalogTablesTest::SongAt(RecordNumber number) {
    SongRecord r;
    EXPECT_TRUE(SongRead(songs, number, r)) << DbStatus.code;
    return r;
}

// A deleted album's slot can still be read: the record comes back with a status other than 0,
// which tests use to tell that it is gone.
AlbumRecord CatalogTablesTest::AlbumAt(RecordNumber number) {
    AlbumRecord r;
    EXPECT_TRUE(AlbumRead(albums, number, r)) << DbStatus.code;
    return r;
}

std::vector<std::pair<RecordNumber, SongRecord>> CatalogTablesTest::SongsInUse() {
    return RecordsInUse<SongRecord>(songs);
}

std::vector<std::pair<RecordNumber, AlbumRecord>> CatalogTablesTest::AlbumsInUse() {
    return RecordsInUse<AlbumRecord>(albums);
}

void CatalogTablesTest::ExpectSound(const std::string& where) {
    TablesExpectSound(songs, albums, where);
}

void CatalogTablesTest::EveryCallFailing(
    const std::function<void()>& change,
    const std::function<void(bool fired, const std::string& where)>& check) {
    TablesClose();
    DirectoryCopy(dir.path(), saved_.path());
    TablesOpen();
    int calls = 0;
    {
        // The injector lives only in this block, so the file calls of the checks below are not
        // counted.
        FaultInjector counting;
        change();
        calls = counting.Count(FileCall::any);
    }
    check(false, "no fault");
    ExpectSound("no fault");
    // A change that makes hardly any file calls, such as one refused at once, would let the loop
    // pass with almost nothing tested.
    ASSERT_GT(calls, 10);
    // With 12 calls counted, the change runs 12 more times, each from the saved files, and the
    // third run is reported as "call 3 of 12".
    for (int n = 1; n <= calls; ++n) {
        const std::string where = "call " + std::to_string(n) + " of " + std::to_string(calls);
        TablesClose();
        DirectoryCopy(saved_.path(), dir.path());
        TablesOpen();
        bool fired;
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            change();
            // Read while the injector still exists; the block then ends, so that checking and
            // reopening meet no injected fault.
            fired = faults.Fired();
        }
        ExpectSound(where);
        check(fired, where);
        // The same `fired` goes to `check` again after reopening, so the result it accepted from
        // the open tables must also be what the files hold.
        TablesClose();
        TablesOpen();
        ExpectSound(where + ", reopened");
        check(fired, where + ", reopened");
    }
    TablesClose();
    DirectoryCopy(saved_.path(), dir.path());
    TablesOpen();
}
