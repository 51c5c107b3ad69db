// The engine against SQLite on the same work, in one run: durable inserts of
// songs with their three keys, a bulk load, a walk of an index with its
// records, and random lookups. Each comparison prints both times and their
// ratio on one line, for each cache configuration (heap cache of 8 pages,
// heap cache of 300 pages, and the expanded-memory store with 300 pages when
// it is available). Short sizes by default; CADENZO_BENCH_FULL=1 runs the
// full ones (10,000 songs, an index of 100,000 entries, 100,000 lookups).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "bench/sqlite_counting_vfs.h"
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

void Fail(const char* what) {
    std::fprintf(stderr, "%s failed: code %u\n", what, DbStatus.code);
    std::exit(1);
}

struct SqliteFigures {
    double bulk = 0, walk = 0, lookups = 0;
};

struct Sizes {
    int durableSongs, bulkSongs, indexEntries, lookups;
};

std::string ProbeKey(int i) {
    // A song name without its trailing spaces: it lies just before the stored
    // key, so a search at or after it lands on that song.
    std::string s = MakeSong(i).name.Text();
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

SqliteFigures RunSqlite(const Sizes& n) {
    SqliteFigures f;
    {
        ScratchDir dir;
        SqliteSongs db(dir / "songs.db", true);
        const auto t0 = Clock::now();
        db.Begin();
        for (int i = 0; i < n.bulkSongs; ++i) db.Insert(MakeSong(i));
        db.Commit();
        f.bulk = Seconds(t0);
    }
    ScratchDir dir;
    {
        SqliteSongs db(dir / "songs.db", true);
        db.Begin();
        for (int i = 0; i < n.indexEntries; ++i) db.Insert(MakeSong(i));
        db.Commit();
    }
    SqliteSongs db(dir / "songs.db", true);
    std::vector<std::uint8_t> record(157);
    sqlite3_stmt* walk = nullptr;
    sqlite3_prepare_v2(db.db(), "SELECT rec FROM song ORDER BY name", -1, &walk, nullptr);
    auto t0 = Clock::now();
    int rows = 0;
    while (sqlite3_step(walk) == SQLITE_ROW) {
        std::memcpy(record.data(), sqlite3_column_blob(walk, 0),
                    size_t(sqlite3_column_bytes(walk, 0)));
        ++rows;
    }
    f.walk = Seconds(t0);
    sqlite3_finalize(walk);
    if (rows != n.indexEntries) Fail("SQLite walk");

    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db.db(), "SELECT rec FROM song WHERE name >= ?1 ORDER BY name LIMIT 1", -1,
                       &find, nullptr);
    std::mt19937 rng(7);
    t0 = Clock::now();
    for (int i = 0; i < n.lookups; ++i) {
        const std::string probe = ProbeKey(int(rng() % unsigned(n.indexEntries)));
        sqlite3_bind_text(find, 1, probe.data(), int(probe.size()), SQLITE_STATIC);
        if (sqlite3_step(find) != SQLITE_ROW) Fail("SQLite lookup");
        std::memcpy(record.data(), sqlite3_column_blob(find, 0),
                    size_t(sqlite3_column_bytes(find, 0)));
        sqlite3_reset(find);
    }
    f.lookups = Seconds(t0);
    sqlite3_finalize(find);
    return f;
}

void Line(const char* cache, const char* what, double engine, double sqlite,
          const std::string& extra = "") {
    std::printf("[%s] %-58s engine %8.3f s  SQLite %8.3f s  engine/SQLite %6.2f%s\n", cache, what,
                engine, sqlite, engine / sqlite, extra.c_str());
}

// Builds the song table of `entries` songs without journal, flushed and closed.
void BuildIndex(const std::string& dir, int entries) {
    DbTable* t = SongTableCreate(dir, false);
    if (!t) Fail("create");
    for (int i = 0; i < entries; ++i)
        if (!SongStore(t, MakeSong(i))) Fail("bulk store");
    TableClose(t);
    if (!DbStatus.ok) Fail("close");
}

void RunEngine(CacheKind kind, const Sizes& n, const SqliteFigures& s,
               const std::string& indexDir) {
    if (!EngineStartWith(kind)) {
        std::printf("[%s] not available here\n", CacheName(kind));
        return;
    }
    const char* cache = CacheName(kind);
    char buf[160];
    {
        // Both sides in turns of 100 songs, so that a change in the disk's
        // speed during the run (a shared machine) falls on both alike.
        ScratchDir dir;
        DbTable* t = SongTableCreate(dir.path(), true);
        if (!t) Fail("create");
        SqliteSongs db(dir / "songs.db", true);
        double engine = 0, sqlite = 0;
        std::int64_t engineCommits = 0, sqliteCommits = 0;
        for (int from = 0; from < n.durableSongs; from += 100) {
            const int to = std::min(n.durableSongs, from + 100);
            {
                CommitCounter commits;
                const auto t0 = Clock::now();
                for (int i = from; i < to; ++i)
                    if (!SongStore(t, MakeSong(i))) Fail("durable store");
                engine += Seconds(t0);
                engineCommits += commits.Count();
            }
            const std::int64_t before = SqliteSyncCount();
            const auto t0 = Clock::now();
            for (int i = from; i < to; ++i) {
                db.Begin();
                db.Insert(MakeSong(i));
                db.Commit();
            }
            sqlite += Seconds(t0);
            sqliteCommits += SqliteSyncCount() - before;
        }
        std::snprintf(buf, sizeof buf, "   commits per song: engine %.1f, SQLite %.1f",
                      double(engineCommits) / n.durableSongs,
                      double(sqliteCommits) / n.durableSongs);
        std::snprintf(buf + 100, 60, "1. durable inserts, %d songs", n.durableSongs);
        Line(cache, buf + 100, engine, sqlite, buf);
        TableClose(t);
    }
    {
        ScratchDir dir;
        const auto t0 = Clock::now();
        BuildIndex(dir.path(), n.bulkSongs);
        std::snprintf(buf, sizeof buf, "2. bulk load without journal, %d songs, one flush",
                      n.bulkSongs);
        Line(cache, buf, Seconds(t0), s.bulk);
    }
    DbTable* t = nullptr;
    TableOpen(t, indexDir + "/Song", true);
    if (!DbStatus.ok) Fail("open");
    std::vector<std::uint8_t> record(157);
    RecordNumber r = 0;
    KeyString k;
    int rows = 0;
    auto t0 = Clock::now();
    for (KeyNext(t, 1, r, k); DbStatus.ok; KeyNext(t, 1, r, k)) {
        RecordGet(t, r, record);
        if (!DbStatus.ok) Fail("RecordGet");
        ++rows;
    }
    const double walk = Seconds(t0);
    if (rows != n.indexEntries) Fail("walk");
    std::snprintf(buf, sizeof buf, "3. walk of %d entries with KeyNext and RecordGet", rows);
    Line(cache, buf, walk, s.walk);

    std::mt19937 rng(7);
    t0 = Clock::now();
    for (int i = 0; i < n.lookups; ++i) {
        KeyString probe(ProbeKey(int(rng() % unsigned(n.indexEntries))));
        KeySearch(t, 1, r, probe);
        if (!DbStatus.ok) Fail("KeySearch");
        RecordGet(t, r, record);
        if (!DbStatus.ok) Fail("RecordGet");
    }
    std::snprintf(buf, sizeof buf, "4. %d random KeySearch with RecordGet", n.lookups);
    Line(cache, buf, Seconds(t0), s.lookups);
    TableClose(t);
    EngineStopAll();
}

}  // namespace

int main() {
    const Sizes n{Size(200, 10000), Size(2000, 10000), Size(20000, 100000), Size(20000, 100000)};
    std::printf("Engine against SQLite (synchronous=FULL, journal_mode=DELETE)%s\n",
                FullRun() ? "" : "; short run, CADENZO_BENCH_FULL=1 for the full sizes");
    std::ifstream cpu("/proc/cpuinfo");
    for (std::string line; std::getline(cpu, line);)
        if (line.rfind("model name", 0) == 0) {
            std::printf("machine: %s\n", line.substr(line.find(':') + 2).c_str());
            break;
        }
    ScratchDir where;
    std::printf("files in %s\n", where.path().c_str());
    std::fflush(stdout);

    const SqliteFigures s = RunSqlite(n);
    ScratchDir indexDir;
    if (!EngineStartWith(CacheKind::heap300)) Fail("EngineStart");
    BuildIndex(indexDir.path(), n.indexEntries);
    EngineStopAll();
    for (CacheKind kind : {CacheKind::heap8, CacheKind::heap300, CacheKind::store300}) {
        RunEngine(kind, n, s, indexDir.path());
        std::fflush(stdout);
    }
    return 0;
}
