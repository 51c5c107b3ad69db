// The engine's key and record operations against SQLite doing the same work
// with the same durability per operation: a journaled table against SQLite
// with synchronous=FULL, journal_mode=DELETE and one transaction per change;
// a table without journal against SQLite inside one open transaction. Reads
// run on SQLite inside one read transaction, as a browsing application keeps
// one. The engine runs with 8 heap pages, 300 heap pages and 300 pages in the
// expanded-memory store. Every benchmark runs once per round, and the rounds
// take turns (every engine cache, then SQLite, and the next round in the
// opposite order); each changing operation
// reports the syncs per operation, counted from the system calls. At the end
// one line per pair gives the median of the round-by-round ratios of the
// engine's time to SQLite's, and of the store's to the 8 heap pages', with
// their range.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "bench/sync_count.h"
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
int Rounds() {
    return Size(3, 5);
}

CacheKind CacheOf(const benchmark::State& state) {
    switch (state.range(1)) {
        case 300:
            return CacheKind::heap300;
        case 301:
            return CacheKind::store300;
        default:
            return CacheKind::heap8;
    }
}
bool Journaled(const benchmark::State& state) {
    return state.range(0) != 0;
}

// The song rows, made once.
const Row& SongRow(int i) {
    static std::vector<Row> rows;
    while (int(rows.size()) <= i) rows.push_back(MakeRow(TableKind::songs, int(rows.size())));
    return rows[size_t(i)];
}

// A started engine with an open song table in a scratch directory.
struct EngineSide {
    ScratchDir dir;
    DbTable* table = nullptr;
    explicit EngineSide(const benchmark::State& state, int prefill = 0) {
        if (!EngineStartWith(CacheOf(state))) std::abort();
        table = TableCreateFor(TableKind::songs, dir.path(), false);
        for (int i = 0; i < prefill; ++i)
            if (!RowStore(table, SongRow(i))) std::abort();
        TableClose(table);
        table = TableOpenFor(TableKind::songs, dir.path(), Journaled(state));
        if (!table) std::abort();
    }
    ~EngineSide() {
        TableClose(table);
        EngineStopAll();
    }
};

void Check(benchmark::State& state, bool ok) {
    if (!ok) state.SkipWithError(("engine code " + std::to_string(DbStatus.code)).c_str());
}

void SyncsPerOp(benchmark::State& state, const SyncCounter& counter) {
    state.counters["syncs/op"] = double(counter.Since().all) / double(state.iterations());
}

void EngineKeyAdd(benchmark::State& state) {
    EngineSide e(state);
    SyncCounter syncs;
    int i = 0;
    for (auto _ : state) {
        KeyAdd(e.table, 1, i + 1, SongRow(i).keys[0]);
        Check(state, DbStatus.ok);
        ++i;
    }
    SyncsPerOp(state, syncs);
}

void EngineKeyFind(benchmark::State& state) {
    EngineSide e(state, kPrefill);
    std::mt19937 rng(1);
    for (auto _ : state) {
        RecordNumber r = 0;
        KeyFind(e.table, 1, r, SongRow(int(rng() % kPrefill)).keys[0]);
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
    SyncCounter syncs;
    const Row& row = SongRow(1);
    for (auto _ : state) {
        RecordNumber n = 0;
        RecordAdd(e.table, n, row.record);
        Check(state, DbStatus.ok);
    }
    SyncsPerOp(state, syncs);
}

void EngineRecordGet(benchmark::State& state) {
    EngineSide e(state, kPrefill);
    SyncCounter syncs;
    std::mt19937 rng(2);
    std::vector<std::uint8_t> record(157);
    for (auto _ : state) {
        RecordGet(e.table, RecordNumber(1 + rng() % kPrefill), record);
        Check(state, DbStatus.ok);
    }
    SyncsPerOp(state, syncs);
}

// Every put changes its record (SQLite writes nothing for an unchanged row):
// put i writes the bytes of song 1000 + i.
void EngineRecordPut(benchmark::State& state) {
    EngineSide e(state, 1000);
    SyncCounter syncs;
    std::mt19937 rng(3);
    int i = 0;
    for (auto _ : state) {
        RecordPut(e.table, RecordNumber(1 + rng() % 1000), SongRow(1000 + i++ % 5000).record);
        Check(state, DbStatus.ok);
    }
    SyncsPerOp(state, syncs);
}

// SQLite: a durable mode commits every change; the other keeps one
// transaction open for the whole run. Reads always run inside one open
// (read) transaction.
struct SqliteSide {
    ScratchDir dir;
    sqlite3* db = nullptr;
    bool durable;
    bool reading;
    SqliteSide(const benchmark::State& state, int prefill, bool reads)
        : durable(Journaled(state)), reading(reads) {
        sqlite3_open((dir / "ops.db").c_str(), &db);
        Exec("PRAGMA journal_mode=DELETE");
        Exec("PRAGMA synchronous=FULL");
        Exec("CREATE TABLE entry(k TEXT, r INTEGER, PRIMARY KEY(k, r)) WITHOUT ROWID");
        Exec("CREATE TABLE rec(b BLOB)");
        Exec("BEGIN");
        sqlite3_stmt* ins = Prepare("INSERT INTO entry VALUES(?1, ?2)");
        sqlite3_stmt* rec = Prepare("INSERT INTO rec VALUES(?1)");
        for (int i = 0; i < prefill; ++i) {
            const Row& s = SongRow(i);
            BindKey(ins, 1, s.keys[0]);
            sqlite3_bind_int(ins, 2, i + 1);
            Step(ins);
            sqlite3_bind_blob(rec, 1, s.record.data(), int(s.record.size()), SQLITE_TRANSIENT);
            Step(rec);
        }
        sqlite3_finalize(ins);
        sqlite3_finalize(rec);
        Exec("COMMIT");
        if (!durable || reading) Exec("BEGIN");
    }
    ~SqliteSide() {
        if (!durable || reading) Exec("COMMIT");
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
    // One statement as one durable change when the mode asks for it.
    void Run(sqlite3_stmt* s) {
        if (durable) Exec("BEGIN");
        if (Step(s) != SQLITE_DONE) std::abort();
        if (durable) Exec("COMMIT");
    }
};

void SqliteKeyAdd(benchmark::State& state) {
    SqliteSide s(state, 0, false);
    sqlite3_stmt* ins = s.Prepare("INSERT INTO entry VALUES(?1, ?2)");
    SyncCounter syncs;
    int i = 0;
    for (auto _ : state) {
        SqliteSide::BindKey(ins, 1, SongRow(i).keys[0]);
        sqlite3_bind_int(ins, 2, i + 1);
        s.Run(ins);
        ++i;
    }
    SyncsPerOp(state, syncs);
    sqlite3_finalize(ins);
}

void SqliteKeyFind(benchmark::State& state) {
    SqliteSide s(state, kPrefill, true);
    sqlite3_stmt* find = s.Prepare("SELECT r FROM entry WHERE k = ?1 LIMIT 1");
    std::mt19937 rng(1);
    for (auto _ : state) {
        SqliteSide::BindKey(find, 1, SongRow(int(rng() % kPrefill)).keys[0]);
        if (sqlite3_step(find) != SQLITE_ROW) state.SkipWithError("not found");
        benchmark::DoNotOptimize(sqlite3_column_int(find, 0));
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
}

void SqliteKeyNext(benchmark::State& state) {
    SqliteSide s(state, kPrefill, true);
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
    SqliteSide s(state, 0, false);
    sqlite3_stmt* ins = s.Prepare("INSERT INTO rec VALUES(?1)");
    const Row& row = SongRow(1);
    SyncCounter syncs;
    for (auto _ : state) {
        sqlite3_bind_blob(ins, 1, row.record.data(), int(row.record.size()), SQLITE_STATIC);
        s.Run(ins);
    }
    SyncsPerOp(state, syncs);
    sqlite3_finalize(ins);
}

void SqliteRecordGet(benchmark::State& state) {
    SqliteSide s(state, kPrefill, true);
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
    SqliteSide s(state, 1000, false);
    sqlite3_stmt* put = s.Prepare("UPDATE rec SET b = ?1 WHERE rowid = ?2");
    std::mt19937 rng(3);
    SyncCounter syncs;
    int i = 0;
    for (auto _ : state) {
        const Row& row = SongRow(1000 + i++ % 5000);
        sqlite3_bind_blob(put, 1, row.record.data(), int(row.record.size()), SQLITE_STATIC);
        sqlite3_bind_int(put, 2, int(1 + rng() % 1000));
        s.Run(put);
    }
    SyncsPerOp(state, syncs);
    sqlite3_finalize(put);
}

// The name of a run without its round: "EngineKeyAdd/journaled:1/cache:8".
std::string WithoutRound(const std::string& name) {
    const auto at = name.find("/round:");
    if (at == std::string::npos) return name;
    const auto end = name.find('/', at + 1);
    return name.substr(0, at) + (end == std::string::npos ? "" : name.substr(end));
}

// Prints, after the usual table, the round-by-round ratios of every engine
// run to the SQLite run of the same operation and mode, and of the store's
// runs to the 8 heap pages'.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[WithoutRound(r.benchmark_name())].push_back(r.GetAdjustedRealTime());
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nround-by-round ratios (below 1: the first is faster)\n");
        for (const auto& [name, times] : times_) {
            if (name.rfind("Engine", 0) != 0) continue;
            // Engine<Op>/journaled:j/cache:n pairs with Sqlite<Op>/journaled:j/cache:0.
            std::string other = "Sqlite" + name.substr(6);
            const auto at = other.find("cache:");
            if (at == std::string::npos) continue;
            const auto end = other.find('/', at);
            other.replace(at, (end == std::string::npos ? other.size() : end) - at, "cache:0");
            Line(name + " / SQLite", times, other);
            if (name.find("cache:301") != std::string::npos) {
                std::string heap8 = name;
                heap8.replace(heap8.find("cache:301"), 9, "cache:8");
                Line(name + " / cache:8", times, heap8);
            }
        }
    }

  private:
    void Line(const std::string& what, const std::vector<double>& times, const std::string& other) {
        const auto it = times_.find(other);
        if (it == times_.end()) return;
        const Spread r = SpreadOf(Ratios(times, it->second));
        std::printf("  %-60s %6.2f  (%5.2f to %5.2f)\n", what.c_str(), r.median, r.low, r.high);
    }
    std::map<std::string, std::vector<double>> times_;
};

// Engine caches: 8 and 300 heap pages, 300 store pages (301 in the name).
const std::vector<int> kEngineCaches = {8, 300, 301};

}  // namespace

int main(int argc, char** argv) {
    SongRow(kPrefill - 1);  // every row made before any timing
    const int durable = DurableIterations();
    struct Op {
        const char* engine;
        void (*engineRun)(benchmark::State&);
        const char* sqlite;
        void (*sqliteRun)(benchmark::State&);
        bool changing;
        std::vector<int> modes;  // journaled 1 / 0
    };
    const Op ops[] = {
        {"EngineKeyAdd", EngineKeyAdd, "SqliteKeyAdd", SqliteKeyAdd, true, {1, 0}},
        {"EngineRecordAdd", EngineRecordAdd, "SqliteRecordAdd", SqliteRecordAdd, true, {1, 0}},
        {"EngineRecordPut", EngineRecordPut, "SqliteRecordPut", SqliteRecordPut, true, {1, 0}},
        {"EngineKeyFind", EngineKeyFind, "SqliteKeyFind", SqliteKeyFind, false, {1}},
        {"EngineKeyNext", EngineKeyNext, "SqliteKeyNext", SqliteKeyNext, false, {1}},
        {"EngineRecordGet", EngineRecordGet, "SqliteRecordGet", SqliteRecordGet, false, {1, 0}},
    };
    // Registration order is run order: round by round, every engine cache and
    // SQLite for each operation and mode.
    for (int round = 1; round <= Rounds(); ++round)
        for (const Op& op : ops)
            for (int journaled : op.modes) {
                auto add = [&](const char* name, void (*run)(benchmark::State&), int cache) {
                    const std::string full = std::string(name) + "/round:" + std::to_string(round);
                    auto* b = benchmark::RegisterBenchmark(full.c_str(), run);
                    b->Args({journaled, cache})->ArgNames({"journaled", "cache"});
                    if (op.changing)
                        b->Iterations(durable);
                    else
                        b->MinTime(0.2);
                };
                // Every other round in the opposite order, so that no side
                // always follows the same one.
                if (round % 2 == 1) {
                    for (int cache : kEngineCaches) add(op.engine, op.engineRun, cache);
                    add(op.sqlite, op.sqliteRun, 0);
                } else {
                    add(op.sqlite, op.sqliteRun, 0);
                    for (auto c = kEngineCaches.rbegin(); c != kEngineCaches.rend(); ++c)
                        add(op.engine, op.engineRun, *c);
                }
            }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
