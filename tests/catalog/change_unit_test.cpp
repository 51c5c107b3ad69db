// Catalogue changes made as one engine unit each, on the real song and album
// tables: a song save (RecordAdd, KeyAdd 1 to 3), an edit of a song's name
// and artist (the new contents in a slot of their own, every key moved to
// it, the old record deleted), a song removal (KeyDelete 1 to 3,
// RecordDelete) and an album save. Every file call of a change fails in
// turn, and a power loss cuts it at every step with the writes since each
// file's last commit kept or dropped independently: reopening must give the
// table as it was before the change or as it is after it, never a state
// between, and a failure reported by the unit means the state before.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/catalog_records.h"
#include "catalog/records/table_definitions.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_unit.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"
#include "tests/engine/support/table_state.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes SongBytes(int n, const std::string& name = "", const std::string& artist = "") {
    SongRecord s;
    s.name.Assign(name.empty() ? "Song " + std::to_string(n) : name);
    s.artist.Assign(artist.empty() ? "Artist " + std::to_string(n % 7) : artist);
    s.album.Assign("Album " + std::to_string(n % 5));
    auto b = s.Encode();
    return {b.begin(), b.end()};
}

Bytes AlbumBytes(int n) {
    AlbumRecord a;
    a.albumName.Assign("Album " + std::to_string(n));
    a.artist.Assign("Artist " + std::to_string(n % 4));
    a.label.Assign("Label");
    auto b = a.Encode();
    return {b.begin(), b.end()};
}

std::string KeyOf(const CatalogTableDefinition& def, const Bytes& record, KeyNumber k) {
    return def.keyBuilder(record.data(), std::uint16_t(k));
}

// Adds a record with all its keys; false on any failure.
bool Store(DbTable* t, const CatalogTableDefinition& def, const Bytes& record, RecordNumber& n) {
    RecordAdd(t, n, record);
    for (KeyNumber k = 1; k <= def.keyCount && DbStatus.ok; ++k)
        KeyAdd(t, k, n, KeyString(KeyOf(def, record, k)));
    return DbStatus.ok;
}

bool Remove(DbTable* t, const CatalogTableDefinition& def, RecordNumber n) {
    Bytes record(def.recordLength);
    RecordGet(t, n, record);
    for (KeyNumber k = 1; k <= def.keyCount && DbStatus.ok; ++k)
        KeyDelete(t, k, n, KeyString(KeyOf(def, record, k)));
    if (DbStatus.ok) RecordDelete(t, n);
    return DbStatus.ok;
}

struct Change {
    const char* name;
    const CatalogTableDefinition* def;
    std::function<void(DbTable*)> build;  // the table before the change
    std::function<bool(DbTable*)> run;    // the change's operations, inside the unit
};

// 90 songs, of which 3 were removed again: two-level trees, a free chain
// in the data file and free pages in the index.
void SongsBuilt(DbTable* t) {
    for (int i = 1; i <= 90; ++i) {
        RecordNumber n = 0;
        ASSERT_TRUE(Store(t, songTableDefinition, SongBytes(i), n)) << i << " " << DbStatus.code;
    }
    for (RecordNumber n : {40, 12, 77}) ASSERT_TRUE(Remove(t, songTableDefinition, n));
}

void AlbumsBuilt(DbTable* t) {
    for (int i = 1; i <= 70; ++i) {
        RecordNumber n = 0;
        ASSERT_TRUE(Store(t, albumTableDefinition, AlbumBytes(i), n)) << i;
    }
    ASSERT_TRUE(Remove(t, albumTableDefinition, 9));
}

const Change kChanges[] = {
    {"SongSave", &songTableDefinition, SongsBuilt,
     [](DbTable* t) {
         RecordNumber n = 0;
         return Store(t, songTableDefinition, SongBytes(500), n);
     }},
    {"SongEditOfNameAndArtist", &songTableDefinition, SongsBuilt,
     [](DbTable* t) {
         const RecordNumber old = 33;
         Bytes before(songTableDefinition.recordLength);
         RecordGet(t, old, before);
         if (!DbStatus.ok) return false;
         const Bytes after = SongBytes(33, "Renamed Song", "Other Artist");
         RecordNumber n = 0;
         RecordAdd(t, n, after);
         for (KeyNumber k = 1; k <= 3; ++k) {
             KeyDelete(t, k, old, KeyString(KeyOf(songTableDefinition, before, k)));
             KeyAdd(t, k, n, KeyString(KeyOf(songTableDefinition, after, k)));
         }
         RecordDelete(t, old);
         return DbStatus.ok;
     }},
    {"SongRemove", &songTableDefinition, SongsBuilt,
     [](DbTable* t) { return Remove(t, songTableDefinition, 61); }},
    {"AlbumSave", &albumTableDefinition, AlbumsBuilt,
     [](DbTable* t) {
         RecordNumber n = 0;
         return Store(t, albumTableDefinition, AlbumBytes(300), n);
     }},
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
        ASSERT_TRUE(Run(t)) << DbStatus.code;
        after_ = TableStateOf(t);
        TableClose(t);
        ASSERT_NE(before_, after_);
    }

    // The change as a caller makes it: the unit is committed after its
    // operations, or cancelled when a read it needed failed.
    bool Run(DbTable* t) {
        UnitBegin(t);
        if (!DbStatus.ok) return false;
        if (!GetParam().run(t)) {
            const DbStatusRecord failure = DbStatus;
            UnitCancel(t);
            DbStatus = failure;
            return false;
        }
        UnitCommit(t);
        return DbStatus.ok;
    }
    static DbTable* Reopen(const std::string& dir) {
        DbTable* t = nullptr;
        TableOpen(t, dir + "/T", true);
        EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
        return t;
    }
    // Reopens the files in `dir`: the table must hold `expected`, or either
    // state when none is given, with sound trees and a clean journal.
    void ExpectState(const std::string& dir, const TableState* expected, const std::string& what) {
        const CatalogTableDefinition& def = *GetParam().def;
        DbTable* t = Reopen(dir);
        ASSERT_NE(t, nullptr) << what;
        const TableState now = TableStateOf(t);
        if (expected)
            EXPECT_EQ(now, *expected) << what;
        else
            EXPECT_TRUE(now == before_ || now == after_) << what << ": a state between: " << now;
        for (KeyNumber k = 1; k <= def.keyCount; ++k) {
            IndexCheckReport report;
            ASSERT_TRUE(IndexCheck(t, k, report)) << what;
            EXPECT_TRUE(report.Clean()) << what << ", key " << k << ": " << report.Summary();
        }
        TableClose(t);
        EXPECT_EQ(FileBytes(dir + "/T.DIA").size(), 1u) << what;
    }

    TempDir base_{true}, work_{true}, crash_{true};
    StartedEngine engine_;
    FileImages images_;
    TableState before_, after_;
};

TEST_P(ChangeUnit, EveryFileCallFailsInTurn) {
    int calls = 0;
    {
        DirectoryWrite(work_.path(), images_);
        DbTable* t = Reopen(work_.path());
        FaultInjector counter;
        ASSERT_TRUE(Run(t));
        calls = counter.Count(FileCall::any);
        TableClose(t);
    }
    ASSERT_GT(calls, 8);
    for (int n = 1; n <= calls; ++n) {
        for (int error : {EIO, ENOMEDIUM}) {
            const std::string what = std::string(GetParam().name) + ", call " + std::to_string(n) +
                                     " fails with errno " + std::to_string(error);
            DirectoryWrite(work_.path(), images_);
            DbTable* t = Reopen(work_.path());
            ASSERT_NE(t, nullptr);
            bool ok = false;
            std::uint16_t code = 0;
            {
                FaultInjector faults;
                faults.FailCall(FileCall::any, n, error);
                ok = Run(t);
                code = DbStatus.code;
                EXPECT_TRUE(faults.Fired()) << what;
            }
            if (!ok) {
                // The table is usable at once and holds the state before.
                EXPECT_EQ(TableStateOf(t), before_) << what << " (code " << code << ")";
            }
            TableCloseInternal(t, false);
            StatusReset();
            ExpectState(work_.path(), ok ? &after_ : &before_,
                        what + (ok ? ": success" : ": code " + std::to_string(code)));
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
        ASSERT_TRUE(Run(t));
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
    for (const auto& [what, images] : cuts) {
        DirectoryWrite(crash_.path(), images);
        ExpectState(crash_.path(), nullptr, what);
    }
    // After the last step the change is there, whatever the cache kept.
    DirectoryWrite(crash_.path(), cuts.back().second);
    ExpectState(crash_.path(), &after_, "after the last step");
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ChangeUnit, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
