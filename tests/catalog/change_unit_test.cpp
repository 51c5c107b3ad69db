// Catalogue changes through the change module on the real song and album
// tables, each one engine unit (an edit of a key two: out of its slot and
// back): a song save, an edit of a song's name and artist, a song removal, an
// album save and an edit of an album's label. Every file call of a change
// fails in turn, and a power loss cuts it at every step with the writes since
// each file's last commit kept or dropped independently: reopening must give
// the table as it was before the change or as it is after it, never a state
// between, and the maintenance tool's check must find it sound. For the edit
// "after" includes the complete edit under its interim number, which only a
// cut between its two units or a failure of the second leaves. A failure
// reported means the state before; done means after.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/catalog_records.h"
#include "catalog/records/table_definitions.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_unit.h"
#include "tests/catalog/support/catalog_tables_fixture.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"
#include "tests/engine/support/table_state.h"
#include "tools/cadenzo_tool/table_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

SongRecord Song(int n) {
    return MakeSong("Song " + std::to_string(n), "Artist " + std::to_string(n % 7),
                    "Album " + std::to_string(n % 5));
}

AlbumRecord Album(int n) {
    return MakeAlbum("Album " + std::to_string(n), "Artist " + std::to_string(n % 4), "Label");
}

constexpr RecordNumber kEditedSong = 33;
constexpr RecordNumber kEditedAlbum = 21;

SongRecord EditedSong() {
    return MakeSong("Renamed Song", "Other Artist", "Album 3");
}

AlbumRecord EditedAlbum() {
    return MakeAlbum("Album 21", "Artist 1", "Another Label");
}

template <class Record>
Record Stored(DbTable* t, RecordNumber n) {
    std::array<std::uint8_t, Record::storedSize> bytes{};
    RecordGet(t, n, bytes);
    EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
    return Record::Decode(bytes.data());
}

struct Change {
    const char* name;
    const CatalogTableDefinition* def;
    std::function<void(DbTable*)> build;         // the table before the change
    std::function<CatalogChange(DbTable*)> run;  // the change through the module
    // For an edit that moves the record: the record and the raw engine
    // operations of the first unit alone, which give the interim state.
    RecordNumber edited = 0;
    std::function<void(DbTable*)> firstUnit;
};

// 90 songs, of which 3 were removed again: two-level trees, a free chain
// in the data file and free pages in the index.
void SongsBuilt(DbTable* t) {
    for (int i = 1; i <= 90; ++i) {
        RecordNumber n = 0;
        ASSERT_TRUE(SongStore(t, Song(i), n).Done()) << i << " " << DbStatus.code;
    }
    for (RecordNumber n : {40, 12, 77}) {
        SongRecord stored;
        ASSERT_TRUE(SongRemove(t, n, Stored<SongRecord>(t, n), stored).Done());
    }
}

void AlbumsBuilt(DbTable* t) {
    for (int i = 1; i <= 70; ++i) {
        RecordNumber n = 0;
        ASSERT_TRUE(AlbumStore(t, Album(i), n).Done()) << i;
    }
    AlbumRecord stored;
    ASSERT_TRUE(AlbumRemove(t, 9, Stored<AlbumRecord>(t, 9), stored).Done());
}

// The first unit of the song edit as plain engine calls: the new contents
// into a slot of their own, every entry moved there, the old record deleted.
void SongEditFirstUnit(DbTable* t) {
    const SongRecord before = Stored<SongRecord>(t, kEditedSong);
    const SongRecord after = EditedSong();
    UnitBegin(t);
    RecordNumber n = 0;
    RecordAdd(t, n, after.Encode());
    for (KeyNumber k = 1; k <= 3; ++k) {
        KeyDelete(t, k, kEditedSong, KeyString(SongKey(before, std::uint16_t(k))));
        KeyAdd(t, k, n, KeyString(SongKey(after, std::uint16_t(k))));
    }
    RecordDelete(t, kEditedSong);
    UnitCommit(t);
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
}

const Change kChanges[] = {
    {"SongSave", &songTableDefinition, SongsBuilt,
     [](DbTable* t) {
         RecordNumber n = 0;
         return SongStore(t, Song(500), n);
     },
     0, nullptr},
    {"SongEditOfNameAndArtist", &songTableDefinition, SongsBuilt,
     [](DbTable* t) {
         SongRecord stored;
         return SongReplace(t, kEditedSong, Song(kEditedSong), EditedSong(), stored);
     },
     kEditedSong, SongEditFirstUnit},
    {"SongRemove", &songTableDefinition, SongsBuilt,
     [](DbTable* t) {
         SongRecord stored;
         return SongRemove(t, 61, Song(61), stored);
     },
     0, nullptr},
    {"AlbumSave", &albumTableDefinition, AlbumsBuilt,
     [](DbTable* t) {
         RecordNumber n = 0;
         return AlbumStore(t, Album(300), n);
     },
     0, nullptr},
    {"AlbumEditOfTheLabel", &albumTableDefinition, AlbumsBuilt,
     [](DbTable* t) {
         AlbumRecord stored;
         return AlbumReplace(t, kEditedAlbum, Album(kEditedAlbum), EditedAlbum(), stored);
     },
     0, nullptr},
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.name;
}

class ChangeUnit : public ::testing::TestWithParam<Change> {
  protected:
    void SetUp() override {
        const Change& c = GetParam();
        const CatalogTableDefinition& def = *c.def;
        TableCreate(base_ / "T", std::int32_t(def.recordLength), def.keyCount, def.keys);
        ASSERT_TRUE(DbStatus.ok);
        DbTable* t = nullptr;
        TableOpen(t, base_ / "T", false);
        ASSERT_TRUE(DbStatus.ok);
        c.build(t);
        if (HasFatalFailure()) return;
        TableClose(t);
        ASSERT_TRUE(DbStatus.ok);
        images_ = DirectoryImages(base_.path());

        DirectoryWrite(work_.path(), images_);
        t = Reopen(work_.path());
        ASSERT_NE(t, nullptr);
        before_ = TableStateOf(t);
        const CatalogChange change = c.run(t);
        ASSERT_TRUE(change.Done()) << DbStatus.code;
        if (c.edited != 0) {
            EXPECT_EQ(change.number, c.edited) << "the record keeps its number";
        }
        after_ = TableStateOf(t);
        TableClose(t);
        ASSERT_NE(before_, after_);

        if (c.firstUnit) {
            DirectoryWrite(work_.path(), images_);
            t = Reopen(work_.path());
            ASSERT_NE(t, nullptr);
            c.firstUnit(t);
            interim_ = TableStateOf(t);
            TableClose(t);
            ASSERT_NE(interim_, after_);
            ASSERT_EQ(interim_.records.size(), after_.records.size());
            EXPECT_EQ(interim_.records.count(c.edited), 0u) << "the old slot is free";
        }
    }

    static DbTable* Reopen(const std::string& dir) {
        DbTable* t = nullptr;
        TableOpen(t, dir + "/T", true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        return t;
    }
    // The state a change reported done must have left.
    const TableState& DoneState(const CatalogChange& change) const {
        const RecordNumber edited = GetParam().edited;
        return edited != 0 && change.number != edited ? interim_ : after_;
    }
    bool IsInterim(const TableState& s) const { return GetParam().firstUnit && s == interim_; }
    // Reopens the files in `dir`: the table must hold `expected`, or one of
    // the states of the change when none is given, with sound trees, nothing
    // the tool's check reports and a clean journal. Returns the state.
    TableState ExpectState(const std::string& dir, const TableState* expected,
                           const std::string& what) {
        const CatalogTableDefinition& def = *GetParam().def;
        DbTable* t = Reopen(dir);
        if (t == nullptr) {
            ADD_FAILURE() << what;
            return {};
        }
        const TableState now = TableStateOf(t);
        if (expected)
            EXPECT_EQ(now, *expected) << what;
        else
            EXPECT_TRUE(now == before_ || now == after_ || IsInterim(now))
                << what << ": a state between: " << now;
        for (KeyNumber k = 1; k <= def.keyCount; ++k) {
            IndexCheckReport report;
            EXPECT_TRUE(IndexCheck(t, k, report)) << what;
            EXPECT_TRUE(report.Clean()) << what << ", key " << k << ": " << report.Summary();
        }
        const TableCheckResult check =
            TableCheck(t, def, [](const std::uint8_t*) { return std::string("record"); });
        for (const CheckFinding& f : check.findings)
            EXPECT_EQ(f.kind, CheckFinding::Kind::note) << what << ": " << f.text;
        TableClose(t);
        EXPECT_EQ(FileBytes(dir + "/T.DIA").size(), 1u) << what;
        return now;
    }

    TempDir base_{true}, work_{true}, crash_{true};
    StartedEngine engine_;
    FileImages images_;
    TableState before_, after_, interim_;
};

TEST_P(ChangeUnit, EveryFileCallFailsInTurn) {
    int calls = 0;
    {
        DirectoryWrite(work_.path(), images_);
        DbTable* t = Reopen(work_.path());
        FaultInjector counter;
        ASSERT_TRUE(GetParam().run(t).Done());
        calls = counter.Count(FileCall::any);
        TableClose(t);
    }
    ASSERT_GT(calls, 2);
    for (int n = 1; n <= calls; ++n) {
        for (int error : {EIO, ENOMEDIUM}) {
            const std::string what = std::string(GetParam().name) + ", call " + std::to_string(n) +
                                     " fails with errno " + std::to_string(error);
            DirectoryWrite(work_.path(), images_);
            DbTable* t = Reopen(work_.path());
            ASSERT_NE(t, nullptr);
            CatalogChange change;
            {
                FaultInjector faults;
                faults.FailCall(FileCall::any, n, error);
                change = GetParam().run(t);
                EXPECT_TRUE(faults.Fired()) << what;
            }
            EXPECT_NE(change.outcome, ChangeOutcome::duplicate) << what;
            EXPECT_NE(change.outcome, ChangeOutcome::stale) << what;
            const TableState& expected = change.Done() ? DoneState(change) : before_;
            // The table is usable at once and holds what the outcome says.
            EXPECT_EQ(TableStateOf(t), expected) << what << " (code " << change.code << ")";
            TableCloseInternal(t, false);
            StatusReset();
            ExpectState(work_.path(), &expected,
                        what + (change.Done() ? ": done as " + std::to_string(change.number)
                                              : ": code " + std::to_string(change.code)));
        }
    }
}

TEST_P(ChangeUnit, PowerLossAtEveryStep) {
    std::vector<std::pair<std::string, FileImages>> cuts;
    {
        DirectoryWrite(work_.path(), images_);
        CrashSimulator sim(work_.path());
        DbTable* t = Reopen(work_.path());
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(GetParam().run(t).Done());
        TableClose(t);
        const std::pair<CrashMode, std::uint32_t> modes[] = {{CrashMode::keepAll, 0},
                                                             {CrashMode::dropAll, 0},
                                                             {CrashMode::random, 1},
                                                             {CrashMode::random, 2},
                                                             {CrashMode::random, 3}};
        for (int k = 0; k <= sim.Steps(); ++k)
            for (auto [mode, seed] : modes)
                cuts.emplace_back(std::string(GetParam().name) + ", power lost after step " +
                                      std::to_string(k) + " (mode " + std::to_string(int(mode)) +
                                      "/" + std::to_string(seed) + "):\n" + sim.Describe(k),
                                  sim.Materialize(k, mode, seed));
    }
    int interimSeen = 0;
    for (const auto& [what, images] : cuts) {
        DirectoryWrite(crash_.path(), images);
        if (IsInterim(ExpectState(crash_.path(), nullptr, what))) ++interimSeen;
    }
    if (GetParam().firstUnit) {
        EXPECT_GT(interimSeen, 0) << "a cut between the two units keeps the interim state";
    }
    // After the last step the change is there, whatever the cache kept.
    DirectoryWrite(crash_.path(), cuts.back().second);
    ExpectState(crash_.path(), &after_, "after the last step");
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ChangeUnit, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// The commits a change makes on small tables, whose pages all stay in the
// cache: a unit commits its journal, the index file, the data file and the
// journal's truncation; an edit that moves its record runs two units; an
// edit of no key commits the data file alone.
class ChangeCommits : public CatalogTablesTest {};

TEST_F(ChangeCommits, EachChangeCommitsOnceAUnit) {
    const RecordNumber help = SongAdd("Help", "Beatles, The", "Help!");
    SongAdd("Angie", "Rolling Stones", "Goats Head Soup");
    const RecordNumber wall = AlbumAdd("Wall, The", "Pink Floyd", "Harvest");
    struct Case {
        const char* what;
        std::function<CatalogChange()> change;
        int commits;
    };
    const Case cases[] = {
        {"song save",
         [&] {
             RecordNumber n = 0;
             return SongStore(songs, MakeSong("Yesterday", "Beatles, The", "Help!"), n);
         },
         4},
        {"Fast Add song",
         [&] {
             RecordNumber n = 0;
             SongRecord preset = FastAddPreset(AlbumAt(wall));
             return SongFastAdd(songs, preset, "Mother", n);
         },
         4},
        {"song edit of the name",
         [&] {
             SongRecord stored;
             return SongReplace(songs, help, SongAt(help),
                                MakeSong("Help!", "Beatles, The", "Help!"), stored);
         },
         8},
        {"song removal",
         [&] {
             SongRecord stored;
             return SongRemove(songs, help, SongAt(help), stored);
         },
         4},
        {"album save",
         [&] {
             RecordNumber n = 0;
             return AlbumStore(albums, MakeAlbum("Animals", "Pink Floyd"), n);
         },
         4},
        {"album edit of the label",
         [&] {
             AlbumRecord stored;
             return AlbumReplace(albums, wall, AlbumAt(wall),
                                 MakeAlbum("Wall, The", "Pink Floyd", "EMI"), stored);
         },
         1},
        {"refused duplicate",
         [&] {
             RecordNumber n = 0;
             return AlbumStore(albums, MakeAlbum("Animals", "Pink Floyd"), n);
         },
         0},
    };
    for (const Case& c : cases) {
        FaultInjector counter;
        const CatalogChange change = c.change();
        EXPECT_EQ(change.outcome, c.commits > 0 ? ChangeOutcome::done : ChangeOutcome::duplicate)
            << c.what;
        EXPECT_EQ(counter.Count(FileCall::commit), c.commits) << c.what;
    }
    ExpectSound("after the changes");
}

// A refused duplicate changes no byte of any file of the table, whichever
// change meets it.
using RefusedDuplicate = CatalogTablesTest;

TEST_F(RefusedDuplicate, LeavesEveryFileByteForByte) {
    const RecordNumber help = SongAdd("Help", "Beatles, The", "Help!");
    SongAdd("Yesterday", "Beatles, The", "Help!");
    const RecordNumber wall = AlbumAdd("Wall, The", "Pink Floyd", "Harvest");
    AlbumAdd("Animals", "Pink Floyd");
    struct Case {
        const char* what;
        std::function<CatalogChange()> change;
    };
    const Case cases[] = {
        {"song save",
         [&] {
             RecordNumber n = 0;
             return SongStore(songs, MakeSong("YESTERDAY ", "Someone", "help!"), n);
         }},
        {"song edit",
         [&] {
             SongRecord stored;
             return SongReplace(songs, help, SongAt(help), MakeSong("Yesterday", "X", "Help!"),
                                stored);
         }},
        {"Fast Add",
         [&] {
             RecordNumber n = 0;
             SongRecord preset = FastAddPreset(MakeAlbum("Help!", "Beatles, The"));
             return SongFastAdd(songs, preset, "Help", n);
         }},
        {"album save",
         [&] {
             RecordNumber n = 0;
             return AlbumStore(albums, MakeAlbum("animals", "PINK FLOYD"), n);
         }},
        {"album edit",
         [&] {
             AlbumRecord stored;
             return AlbumReplace(albums, wall, AlbumAt(wall), MakeAlbum("Animals", "Pink Floyd"),
                                 stored);
         }},
    };
    const std::vector<std::string> files = {"SONG.DAT",  "SONG.IX",  "SONG.DIA",
                                            "ALBUM.DAT", "ALBUM.IX", "ALBUM.DIA"};
    for (const Case& c : cases) {
        std::vector<Bytes> before;
        for (const std::string& f : files) before.push_back(FileBytes(dir / f));
        const CatalogChange change = c.change();
        EXPECT_EQ(change.outcome, ChangeOutcome::duplicate) << c.what;
        EXPECT_EQ(change.code, DbCode::duplicateKey) << c.what;
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(FileBytes(dir / files[i]), before[i]) << c.what << ": " << files[i];
        EXPECT_EQ(FileBytes(dir / "SONG.DIA").size(), 1u) << c.what;
        EXPECT_EQ(FileBytes(dir / "ALBUM.DIA").size(), 1u) << c.what;
    }
    ExpectSound("after the refusals");
}

}  // namespace
