// The engine's key and record operations against SQLite doing the same work
// with the same durability per operation: a journaled table against SQLite
// with synchronous=FULL, journal_mode=DELETE and one transaction per
// operation; a table without journal against SQLite inside one open
// transaction. The engine runs with a heap cache of 8 and of 300 pages. Each
// benchmark reports the commits per operation; at the end one line per pair
// gives the ratio of the engine's time to SQLite's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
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

constexpr int kPrefill = 20000;

int DurableIterations() {
    return Size(60, 1000);
}

CacheKind CacheOf(const benchmark::State& state) {
    return state.range(1) == 300 ? CacheKind::heap300 : CacheKind::heap8;
}
bool Journaled(const benchmark::State& state) {
    return state.range(0) != 0;
}

// A started engine with an open song table in a scratch directory.
struct EngineSide {
    ScratchDir dir;
    DbTable* table = nullptr;
    explicit EngineSide(const benchmark::State& state, int prefill = 0) {
        if (!EngineStartWith(CacheOf(state))) std::abort();
        table = SongTableCreate(dir.path(), false);
        for (int i = 0; i < prefill; ++i)
            if (!SongStore(table, MakeSong(i))) std::abort();
        TableClose(table);
        TableOpen(table, dir.path() + "/Song", Journaled(state));
        if (!DbStatus.ok) std::abort();
    }
    ~EngineSide() {
        TableClose(table);
        EngineStopAll();
    }
};

void Check(benchmark::State& state, bool ok) {
    if (!ok) state.SkipWithError(("engine code " + std::to_string(DbStatus.code)).c_str());
}

void EngineKeyAdd(benchmark::State& state) {
    EngineSide e(state);
    CommitCounter commits;
    int i = 0;
    for (auto _ : state) {
        KeyAdd(e.table, 1, i + 1, MakeSong(i).name);
        Check(state, DbStatus.ok);
        ++i;
    }
    state.counters["commits/op"] = double(commits.Count()) / double(state.iterations());
}

void EngineKeyFind(benchmark::State& state) {
    EngineSide e(state, kPrefill);
    std::mt19937 rng(1);
    for (auto _ : state) {
        RecordNumber r = 0;
        KeyFind(e.table, 1, r, MakeSong(int(rng() % kPrefill)).name);
        Check(state, DbStatus.ok);
    }
}

void EngineKeyNext(benchmark::State& state) {
    EngineSide e(state, kPrefill);
    RecordNumber r = 0;
    KeyString k;
    for (auto _ : state) {
        KeyNext(e.table, 1, r, k);
        if (!DbStatus.ok) KeyNext(e.table, 1, r, k);  // past the end: from the start again
        Check(state, DbStatus.ok);
    }
}

void EngineRecordAdd(benchmark::State& state) {
    EngineSide e(state);
    CommitCounter commits;
    const Song song = MakeSong(1);
    for (auto _ : state) {
        RecordNumber n = 0;
        RecordAdd(e.table, n, song.record);
        Check(state, DbStatus.ok);
    }
    state.counters["commits/op"] = double(commits.Count()) / double(state.iterations());
}

void EngineRecordGet(benchmark::State& state) {
    EngineSide e(state, kPrefill);
    CommitCounter commits;
    std::mt19937 rng(2);
    std::vector<std::uint8_t> record(157);
    for (auto _ : state) {
        RecordGet(e.table, RecordNumber(1 + rng() % kPrefill), record);
        Check(state, DbStatus.ok);
    }
    state.counters["commits/op"] = double(commits.Count()) / double(state.iterations());
}

void EngineRecordPut(benchmark::State& state) {
    EngineSide e(state, 1000);
    CommitCounter commits;
    std::mt19937 rng(3);
    const Song song = MakeSong(5);
    for (auto _ : state) {
        RecordPut(e.table, RecordNumber(1 + rng() % 1000), song.record);
        Check(state, DbStatus.ok);
    }
    state.counters["commits/op"] = double(commits.Count()) / double(state.iterations());
}

// SQLite: a durable mode commits every operation; the other keeps one
// transaction open for the whole run.
struct SqliteSide {
    ScratchDir dir;
    sqlite3* db = nullptr;
    bool durable;
    explicit SqliteSide(const benchmark::State& state, int prefill = 0)
        : durable(Journaled(state)) {
        SqliteCountingVfsInstall();
        sqlite3_open((dir / "ops.db").c_str(), &db);
        Exec("PRAGMA journal_mode=DELETE");
        Exec("PRAGMA synchronous=FULL");
        Exec("CREATE TABLE entry(k TEXT, r INTEGER, PRIMARY KEY(k, r)) WITHOUT ROWID");
        Exec("CREATE TABLE rec(b BLOB)");
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO entry VALUES(?1, ?2)");
        sqlite3_stmt* rec = Prepare("INSERT INTO rec VALUES(?1)");
        for (int i = 0; i < prefill; ++i) {
            const Song s = MakeSong(i);
            BindKey(ins, 1, s.name);
            sqlite3_bind_int(ins, 2, i + 1);
            Step(ins);
            sqlite3_bind_blob(rec, 1, s.record.data(), int(s.record.size()), SQLITE_TRANSIENT);
            Step(rec);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(rec);
        Exec("COMMIT");
        if (!durable) Exec("BEGIN");
    }
    ~SqliteSide() {
        if (!durable) Exec("COMMIT");
        sqlite3_close(db);
    }
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) std::abort();
        return s;
    }
    static void BindKey(sqlite3_stmt* s, int at, const KeyString& k) {
        sqlite3_bind_text(s, at, reinterpret_cast<const char*>(k.bytes + 1), k.Length(),
                          SQLITE_TRANSIENT);
    }
    static int Step(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc;
    }
    // One statement as one durable operation when the mode asks for it.
    void Run(sqlite3_stmt* s) {
        if (durable) Exec("BEGIN");
        if (Step(s) != SQLITE_DONE) std::abort();
        if (durable) Exec("COMMIT");
    }
};

void SqliteKeyAdd(benchmark::State& state) {
    SqliteSide s(state);
    sqlite3_stmt* ins = s.Prepare("INSERT INTO entry VALUES(?1, ?2)");
    const std::int64_t before = SqliteSyncCount();
    int i = 0;
    for (auto _ : state) {
        SqliteSide::BindKey(ins, 1, MakeSong(i).name);
        sqlite3_bind_int(ins, 2, i + 1);
        s.Run(ins);
        ++i;
    }
    state.counters["commits/op"] = double(SqliteSyncCount() - before) / double(state.iterations());
    sqlite3_finalize(ins);
}

void SqliteKeyFind(benchmark::State& state) {
    SqliteSide s(state, kPrefill);
    sqlite3_stmt* find = s.Prepare("SELECT r FROM entry WHERE k = ?1 LIMIT 1");
    std::mt19937 rng(1);
    for (auto _ : state) {
        SqliteSide::BindKey(find, 1, MakeSong(int(rng() % kPrefill)).name);
        if (sqlite3_step(find) != SQLITE_ROW) state.SkipWithError("not found");
        benchmark::DoNotOptimize(sqlite3_column_int(find, 0));
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
}

void SqliteKeyNext(benchmark::State& state) {
    SqliteSide s(state, kPrefill);
    sqlite3_stmt* walk = s.Prepare("SELECT k, r FROM entry ORDER BY k, r");
    for (auto _ : state) {
        if (sqlite3_step(walk) != SQLITE_ROW) {
            sqlite3_reset(walk);
            sqlite3_step(walk);
        }
        benchmark::DoNotOptimize(sqlite3_column_int(walk, 1));
    }
    sqlite3_finalize(walk);
}

void SqliteRecordAdd(benchmark::State& state) {
    SqliteSide s(state);
    sqlite3_stmt* ins = s.Prepare("INSERT INTO rec VALUES(?1)");
    const Song song = MakeSong(1);
    const std::int64_t before = SqliteSyncCount();
    for (auto _ : state) {
        sqlite3_bind_blob(ins, 1, song.record.data(), int(song.record.size()), SQLITE_STATIC);
        s.Run(ins);
    }
    state.counters["commits/op"] = double(SqliteSyncCount() - before) / double(state.iterations());
    sqlite3_finalize(ins);
}

void SqliteRecordGet(benchmark::State& state) {
    SqliteSide s(state, kPrefill);
    sqlite3_stmt* get = s.Prepare("SELECT b FROM rec WHERE rowid = ?1");
    std::mt19937 rng(2);
    std::vector<std::uint8_t> record(157);
    for (auto _ : state) {
        sqlite3_bind_int(get, 1, int(1 + rng() % kPrefill));
        if (sqlite3_step(get) != SQLITE_ROW) state.SkipWithError("no row");
        std::memcpy(record.data(), sqlite3_column_blob(get, 0), 157);
        sqlite3_reset(get);
    }
    sqlite3_finalize(get);
}

void SqliteRecordPut(benchmark::State& state) {
    SqliteSide s(state, 1000);
    sqlite3_stmt* put = s.Prepare("UPDATE rec SET b = ?1 WHERE rowid = ?2");
    const Song song = MakeSong(5);
    std::mt19937 rng(3);
    const std::int64_t before = SqliteSyncCount();
    for (auto _ : state) {
        sqlite3_bind_blob(put, 1, song.record.data(), int(song.record.size()), SQLITE_STATIC);
        sqlite3_bind_int(put, 2, int(1 + rng() % 1000));
        s.Run(put);
    }
    state.counters["commits/op"] = double(SqliteSyncCount() - before) / double(state.iterations());
    sqlite3_finalize(put);
}

// Prints, after the usual table, the ratio of every engine run to the SQLite
// run of the same operation and mode.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nengine time / SQLite time (below 1: the engine is faster)\n");
        for (const auto& [name, time] : times_) {
            if (name.rfind("Engine", 0) != 0) continue;
            // Engine<Op>/journaled:j/cache:n/... pairs with Sqlite<Op>/journaled:j/cache:0/...
            std::string other = "Sqlite" + name.substr(6);
            const auto at = other.find("cache:");
            if (at == std::string::npos) continue;
            other.replace(at, other.find('/', at) - at, "cache:0");
            const auto sqlite = times_.find(other);
            if (sqlite == times_.end()) continue;
            std::printf("  %-56s %7.2f\n", name.c_str(), time / sqlite->second);
        }
    }

  private:
    std::map<std::string, double> times_;
};

void Durable(benchmark::internal::Benchmark* b, bool withCache) {
    for (int journaled : {1, 0})
        for (int cache : withCache ? std::vector<int>{8, 300} : std::vector<int>{0})
            b->Args({journaled, cache});
    b->ArgNames({"journaled", "cache"});
}

}  // namespace

int main(int argc, char** argv) {
    const int durable = DurableIterations();
    auto changing = [&](auto* b, bool engine) {
        Durable(b, engine);
        b->Iterations(durable);
    };
    changing(benchmark::RegisterBenchmark("EngineKeyAdd", EngineKeyAdd), true);
    changing(benchmark::RegisterBenchmark("SqliteKeyAdd", SqliteKeyAdd), false);
    changing(benchmark::RegisterBenchmark("EngineRecordAdd", EngineRecordAdd), true);
    changing(benchmark::RegisterBenchmark("SqliteRecordAdd", SqliteRecordAdd), false);
    changing(benchmark::RegisterBenchmark("EngineRecordPut", EngineRecordPut), true);
    changing(benchmark::RegisterBenchmark("SqliteRecordPut", SqliteRecordPut), false);
    // Reads on journaled tables; RecordGet also without journal, beside the
    // changing operations, so that every record operation has both figures.
    auto reading = [](auto* b, bool engine, bool bothModes = false) {
        for (int journaled : bothModes ? std::vector<int>{1, 0} : std::vector<int>{1})
            for (int cache : engine ? std::vector<int>{8, 300} : std::vector<int>{0})
                b->Args({journaled, cache});
        b->ArgNames({"journaled", "cache"});
        b->MinTime(0.2);
    };
    reading(benchmark::RegisterBenchmark("EngineKeyFind", EngineKeyFind), true);
    reading(benchmark::RegisterBenchmark("SqliteKeyFind", SqliteKeyFind), false);
    reading(benchmark::RegisterBenchmark("EngineKeyNext", EngineKeyNext), true);
    reading(benchmark::RegisterBenchmark("SqliteKeyNext", SqliteKeyNext), false);
    reading(benchmark::RegisterBenchmark("EngineRecordGet", EngineRecordGet), true, true);
    reading(benchmark::RegisterBenchmark("SqliteRecordGet", SqliteRecordGet), false, true);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
