// The engine against SQLite on the catalogue's work, side by side: a bulk
// load, a walk of an index with its records, random lookups, and durable
// saves of songs one at a time. Every comparison takes turns (each engine
// configuration, then SQLite, round after round) and reports the median of
// the round-by-round ratios with their range. The engine runs with each cache
// the program or the tool uses (8 heap pages, 300 pages in the
// expanded-memory store, a heap cache sized to the tables); SQLite with
// journal_mode=DELETE and synchronous=FULL, its reads inside one read
// transaction as a browsing application keeps one. Syncs are counted from the
// system calls (bench/sync_count.h). Short sizes by default;
// CADENZO_BENCH_FULL=1 runs the catalogue's: 100,000 songs and 10,000 albums,
// 2,000 durable saves. Arguments choose sections: bulk, read, durable; and
// "syncs engine|sqlite N" makes N durable saves for bench/count_syncs.sh.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sync_count.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"

using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "%s failed: code %u\n", what, DbStatus.code);
    std::exit(1);
}

struct Sizes {
    int songs, albums, durable, durableTurn, rounds, bulkRounds;
};

constexpr CacheKind kCaches[] = {CacheKind::heap8, CacheKind::store300, CacheKind::sized};

std::vector<Row> Rows(TableKind kind, int n) {
    std::vector<Row> rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) rows.push_back(MakeRow(kind, i));
    return rows;
}

std::string Label(CacheKind cache) {
    return std::string("engine (") + CacheShortName(cache) + ")";
}

// Prints the ratio of every engine side to the SQLite side (the last one),
// and the store's against the 8 heap pages.
void EngineLines(const std::vector<Side>& sides, const std::vector<std::vector<double>>& times,
                 size_t sqlite) {
    for (size_t s = 0; s < sqlite; ++s)
        RatioLine(sides[s].name + " / " + sides[sqlite].name, times[s], times[sqlite]);
    RatioLine("engine (store 300) / engine (heap 8)", times[1], times[0]);
}

// Loads `rows` into a new table, from opening to closing: the engine started,
// the table created without journal, loaded and flushed once at the close;
// SQLite opened, the table and its indexes created, loaded in one
// transaction, with its default cache and with as much cache as the engine's
// sized cache.
void BulkLoad(TableKind kind, int n, int rounds) {
    const std::vector<Row> rows = Rows(kind, n);
    const int keys = KeyCount(kind);
    std::printf("\nBulk load of %d %s (%d keys), %d rounds\n", n, TableName(kind), keys, rounds);
    std::vector<SyncCounts> syncs(5);
    std::vector<Side> sides;
    for (CacheKind cache : kCaches) {
        const size_t at = sides.size();
        sides.push_back({Label(cache), [&, cache, at] {
                             ScratchDir dir;
                             // The start counts: it takes and clears the whole
                             // cache, where SQLite grows its cache as it loads.
                             SyncCounter counter;
                             const auto t0 = Clock::now();
                             if (!EngineStartWith(cache, n, keys)) Fail("EngineStart");
                             DbTable* t = TableCreateFor(kind, dir.path(), false);
                             if (!t) Fail("create");
                             for (const Row& row : rows)
                                 if (!RowStore(t, row)) Fail("store");
                             TableClose(t);
                             if (!DbStatus.ok) Fail("close");
                             const double time = Seconds(t0);
                             syncs[at] = counter.Since();
                             EngineStopAll();
                             return time;
                         }});
    }
    for (std::int64_t cacheBytes : {std::int64_t(0), SizedCacheBytes(n, keys)}) {
        const size_t at = sides.size();
        sides.push_back({cacheBytes ? "SQLite (same cache)" : "SQLite", [&, cacheBytes, at] {
                             ScratchDir dir;
                             SyncCounter counter;
                             const auto t0 = Clock::now();
                             SqliteTable db(dir / "t.db", kind, cacheBytes);
                             db.Begin();
                             for (const Row& row : rows) db.Insert(row);
                             db.Commit();
                             const double time = Seconds(t0);
                             syncs[at] = counter.Since();
                             return time;
                         }});
    }
    const auto times = Turns(sides, rounds);
    EngineLines(sides, times, 3);
    RatioLine("engine (sized heap) / SQLite (same cache)", times[2], times[4]);
    std::printf("  syncs per load:");
    for (size_t s = 0; s < sides.size(); ++s)
        std::printf(" %s %lld;", sides[s].name.c_str(), static_cast<long long>(syncs[s].all));
    std::printf("\n");
}

// The tables the reading comparisons share, built once.
struct ReadTables {
    ScratchDir engineDir, sqliteDir;
};

void BuildReadTables(TableKind kind, int n, ReadTables& where) {
    if (!EngineStartWith(CacheKind::sized, n, KeyCount(kind))) Fail("EngineStart");
    DbTable* t = TableCreateFor(kind, where.engineDir.path(), false);
    if (!t) Fail("create");
    SqliteTable db(where.sqliteDir / "t.db", kind);
    db.Begin();
    for (int i = 0; i < n; ++i) {
        const Row row = MakeRow(kind, i);
        if (!RowStore(t, row)) Fail("store");
        db.Insert(row);
    }
    db.Commit();
    TableClose(t);
    if (!DbStatus.ok) Fail("close");
    EngineStopAll();
}

// A reading comparison of a small table repeats its work within a round, so
// that each timed part lasts long enough to measure on a busy machine: as
// often as 100,000 rows need.
int Repeats(int rows) {
    return std::max(1, 100000 / rows);
}

// One reading comparison: `engineWork` and `sqliteWork` do the timed part on
// an open table and an open database inside a read transaction.
void ReadComparison(const char* title, TableKind kind, int n, int rounds, const ReadTables& where,
                    const std::function<void(DbTable*)>& engineWork,
                    const std::function<void(SqliteTable&)>& sqliteWork) {
    std::printf(
        "\n%s, %d rounds%s\n", title, rounds,
        Repeats(n) > 1 ? (", each " + std::to_string(Repeats(n)) + " times a round").c_str() : "");
    std::vector<Side> sides;
    for (CacheKind cache : kCaches)
        sides.push_back({Label(cache), [&, cache] {
                             if (!EngineStartWith(cache, n, KeyCount(kind))) Fail("EngineStart");
                             DbTable* t = TableOpenFor(kind, where.engineDir.path(), true);
                             if (!t) Fail("open");
                             const auto t0 = Clock::now();
                             for (int r = 0; r < Repeats(n); ++r) engineWork(t);
                             const double time = Seconds(t0);
                             TableClose(t);
                             EngineStopAll();
                             return time;
                         }});
    sides.push_back({"SQLite", [&] {
                         SqliteTable db(where.sqliteDir / "t.db", kind);
                         const auto t0 = Clock::now();
                         db.Begin();  // one read transaction, as a browsing application keeps
                         for (int r = 0; r < Repeats(n); ++r) sqliteWork(db);
                         db.Commit();
                         return Seconds(t0);
                     }});
    EngineLines(sides, Turns(sides, rounds), 3);
}

void Reading(TableKind kind, int n, int rounds) {
    ReadTables where;
    BuildReadTables(kind, n, where);
    const char* table = kind == TableKind::songs ? "song" : "album";
    const std::string walkSql = std::string("SELECT rec FROM ") + table + " ORDER BY k1";
    const std::string findSql =
        std::string("SELECT rec FROM ") + table + " WHERE k1 >= ?1 ORDER BY k1 LIMIT 1";
    const size_t recordLength = MakeRow(kind, 0).record.size();

    char title[160];
    std::snprintf(title, sizeof title, "Walk of %d %s in key order with their records", n,
                  TableName(kind));
    ReadComparison(
        title, kind, n, rounds, where,
        [&](DbTable* t) {
            std::vector<std::uint8_t> record(recordLength);
            RecordNumber r = 0;
            KeyString k;
            int rows = 0;
            for (KeyNext(t, 1, r, k); DbStatus.ok; KeyNext(t, 1, r, k)) {
                RecordGet(t, r, record);
                if (!DbStatus.ok) Fail("RecordGet");
                ++rows;
            }
            if (rows != n) Fail("walk");
        },
        [&](SqliteTable& db) {
            std::vector<std::uint8_t> record(recordLength);
            sqlite3_stmt* walk = db.Prepare(walkSql.c_str());
            int rows = 0;
            while (sqlite3_step(walk) == SQLITE_ROW) {
                std::memcpy(record.data(), sqlite3_column_blob(walk, 0),
                            size_t(sqlite3_column_bytes(walk, 0)));
                ++rows;
            }
            sqlite3_finalize(walk);
            if (rows != n) Fail("SQLite walk");
        });

    // The same random probes on both sides: a search at or after a value that
    // lands on a stored row, then its record.
    std::vector<std::string> probes;
    std::mt19937 rng(7);
    for (int i = 0; i < n; ++i) probes.push_back(ProbeText(kind, int(rng() % unsigned(n))));
    std::snprintf(title, sizeof title, "%d random searches of %s with their records", n,
                  TableName(kind));
    ReadComparison(
        title, kind, n, rounds, where,
        [&](DbTable* t) {
            std::vector<std::uint8_t> record(recordLength);
            RecordNumber r = 0;
            for (const std::string& p : probes) {
                KeyString key(p);  // KeySearch gives back the key it lands on
                KeySearch(t, 1, r, key);
                if (!DbStatus.ok) Fail("KeySearch");
                RecordGet(t, r, record);
                if (!DbStatus.ok) Fail("RecordGet");
            }
        },
        [&](SqliteTable& db) {
            std::vector<std::uint8_t> record(recordLength);
            sqlite3_stmt* find = db.Prepare(findSql.c_str());
            for (const std::string& p : probes) {
                sqlite3_bind_text(find, 1, p.data(), int(p.size()), SQLITE_STATIC);
                if (sqlite3_step(find) != SQLITE_ROW) Fail("SQLite search");
                std::memcpy(record.data(), sqlite3_column_blob(find, 0),
                            size_t(sqlite3_column_bytes(find, 0)));
                sqlite3_reset(find);
            }
            sqlite3_finalize(find);
        });
}

// Songs saved one at a time, each durable on its own: the engine as the
// program stores a song (the catalogue's SongStore: one journaled unit of
// RecordAdd and three KeyAdds), SQLite one transaction per song. Turns of
// `turn` songs.
void DurableSaves(int n, int turn) {
    std::printf("\nDurable saves of %d songs, one at a time, in turns of %d\n", n, turn);
    struct Place {
        ScratchDir dir;
        SyncCounts syncs;
    };
    std::vector<Place> places(3);
    for (int i = 0; i < 2; ++i) {
        if (!EngineStartWith(kCaches[i])) Fail("EngineStart");
        DbTable* t = TableCreateFor(TableKind::songs, places[size_t(i)].dir.path(), true);
        if (!t) Fail("create");
        TableClose(t);
        EngineStopAll();
    }
    const std::vector<Row> rows = Rows(TableKind::songs, n);
    int next[3] = {0, 0, 0};
    std::vector<Side> sides;
    for (size_t i = 0; i < 2; ++i)
        sides.push_back({Label(kCaches[i]), [&, i] {
                             if (!EngineStartWith(kCaches[i])) Fail("EngineStart");
                             DbTable* t =
                                 TableOpenFor(TableKind::songs, places[i].dir.path(), true);
                             if (!t) Fail("open");
                             SyncCounter counter;
                             const auto t0 = Clock::now();
                             const int to = std::min(n, next[i] + turn);
                             for (; next[i] < to; ++next[i])
                                 if (!SongSave(t, rows[size_t(next[i])])) Fail("durable store");
                             const double time = Seconds(t0);
                             const SyncCounts c = counter.Since();
                             places[i].syncs.all += c.all;
                             places[i].syncs.directories += c.directories;
                             TableClose(t);
                             EngineStopAll();
                             return time;
                         }});
    sides.push_back({"SQLite", [&] {
                         SqliteTable db(places[2].dir / "t.db", TableKind::songs);
                         SyncCounter counter;
                         const auto t0 = Clock::now();
                         const int to = std::min(n, next[2] + turn);
                         for (; next[2] < to; ++next[2]) {
                             db.Begin();
                             db.Insert(rows[size_t(next[2])]);
                             db.Commit();
                         }
                         const double time = Seconds(t0);
                         const SyncCounts c = counter.Since();
                         places[2].syncs.all += c.all;
                         places[2].syncs.directories += c.directories;
                         return time;
                     }});
    const auto times = Turns(sides, (n + turn - 1) / turn);
    EngineLines(sides, times, 2);
    for (size_t s = 0; s < sides.size(); ++s)
        std::printf("  syncs per song, %s: %.2f (of them on a directory %.2f)\n",
                    sides[s].name.c_str(), double(places[s].syncs.all) / n,
                    double(places[s].syncs.directories) / n);
}

// For bench/count_syncs.sh: `n` durable saves on one side only (engine with
// the program's cache, or SQLite), after the table is created, so that a
// system-call count of two runs with different `n` gives the syncs per save
// without this program's own counter.
int SyncsOnly(const std::string& side, int n) {
    ScratchDir dir;
    const std::vector<Row> rows = Rows(TableKind::songs, n);
    SyncCounter counter;
    if (side == "engine") {
        if (!EngineStartWith(CacheKind::store300) && !EngineStartWith(CacheKind::heap8))
            Fail("EngineStart");
        DbTable* t = TableCreateFor(TableKind::songs, dir.path(), true);
        if (!t) Fail("create");
        counter = SyncCounter();
        for (const Row& row : rows)
            if (!SongSave(t, row)) Fail("durable store");
    } else {
        SqliteTable db(dir / "t.db", TableKind::songs);
        counter = SyncCounter();
        for (const Row& row : rows) {
            db.Begin();
            db.Insert(row);
            db.Commit();
        }
    }
    const SyncCounts c = counter.Since();
    std::printf("%s: %d saves, %lld syncs counted here (%lld on a directory)\n", side.c_str(), n,
                static_cast<long long>(c.all), static_cast<long long>(c.directories));
    std::fflush(stdout);
    // No close (its syncs are not part of the saves): the files go with the
    // directory, and the program ends without the engine's exit handlers.
    std::error_code ignored;
    std::filesystem::remove_all(dir.path(), ignored);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "syncs") == 0)
        return SyncsOnly(argv[2], std::atoi(argv[3]));
    // Sections to run: bulk, read, durable (all without arguments).
    auto wanted = [&](const char* section) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], section) == 0) return true;
        return false;
    };
    const Sizes n =
        FullRun() ? Sizes{100000, 10000, 2000, 100, 5, 3} : Sizes{10000, 1000, 200, 50, 3, 2};
    ScratchDir where;
    std::printf("Engine against SQLite (journal_mode=DELETE, synchronous=FULL)%s\n",
                FullRun() ? "" : "; short run, CADENZO_BENCH_FULL=1 for the catalogue's sizes");
    std::printf("machine: %s\nfiles under %s\n", MachineDescription(where.path()).c_str(),
                where.path().c_str());
    std::printf(
        "Each line: the median of the round-by-round ratios, their range, and the\n"
        "median times of the two sides; below 1 the first side is faster.\n");
    std::fflush(stdout);

    if (wanted("bulk")) {
        BulkLoad(TableKind::songs, n.songs, n.bulkRounds);
        BulkLoad(TableKind::albums, n.albums, n.rounds);
    }
    if (wanted("read")) {
        Reading(TableKind::songs, n.songs, n.rounds);
        Reading(TableKind::albums, n.albums, n.rounds);
    }
    if (wanted("durable")) DurableSaves(n.durable, n.durableTurn);
    return 0;
}
