// A durable song save three ways: the four journaled operations one by one
// (RecordAdd and three KeyAdds, each with its own commits), the same four
// operations as one unit (UnitBegin ... UnitCommit), and SQLite inserting
// the same row into a table with the same three indexes in one transaction
// with synchronous=FULL and journal_mode=DELETE. Every run starts from a
// table of 2,000 songs and reports its commits per save; the last lines give
// each engine run's time as a ratio of SQLite's. The three runs follow each
// other once, so on a busy machine the ratios are a first look only; the
// comparison in turns with medians belongs in bench_vs_sqlite.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "bench/sync_count.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_unit.h"

using namespace bench;

namespace {

constexpr int kPrefill = 2000;

std::map<std::string, double>& Times() {
    static std::map<std::string, double> times;
    return times;
}

void EngineSave(benchmark::State& state, bool inUnit) {
    ScratchDir dir;
    if (!EngineStartWith(CacheKind::heap8)) std::abort();
    DbTable* table = SongTableCreate(dir.path(), false);
    for (int i = 0; i < kPrefill; ++i)
        if (!SongStore(table, MakeSong(i))) std::abort();
    TableClose(table);
    TableOpen(table, dir / "Song", true);
    if (!DbStatus.ok) std::abort();
    int next = kPrefill;
    CommitCounter commits;
    const std::int64_t commitsBefore = commits.Count();
    for (auto _ : state) {
        if (inUnit) UnitBegin(table);
        bool ok = SongStore(table, MakeSong(next++));
        if (inUnit) {
            UnitCommit(table);
            ok = ok && DbStatus.ok;
        }
        if (!ok) state.SkipWithError(("engine code " + std::to_string(DbStatus.code)).c_str());
    }
    state.counters["commits/save"] =
        double(commits.Count() - commitsBefore) / double(state.iterations());
    TableClose(table);
    EngineStopAll();
}

void BM_SongSaveOperationByOperation(benchmark::State& state) {
    EngineSave(state, false);
}

void BM_SongSaveInOneUnit(benchmark::State& state) {
    EngineSave(state, true);
}

void BM_SqliteSongSave(benchmark::State& state) {
    ScratchDir dir;
    SqliteSongs db(dir / "songs.db", true);
    db.Begin();
    for (int i = 0; i < kPrefill; ++i) db.Insert(MakeSong(i));
    db.Commit();
    int next = kPrefill;
    const std::int64_t syncsBefore = SyncCountsNow().all;
    for (auto _ : state) {
        db.Begin();
        db.Insert(MakeSong(next++));
        db.Commit();
    }
    state.counters["commits/save"] =
        double(SyncCountsNow().all - syncsBefore) / double(state.iterations());
}

// Collects the mean time per save of every run, to print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                Times()[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_SongSaveOperationByOperation)->Iterations(Size(40, 400))->UseRealTime();
BENCHMARK(BM_SongSaveInOneUnit)->Iterations(Size(40, 400))->UseRealTime();
BENCHMARK(BM_SqliteSongSave)->Iterations(Size(40, 400))->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = Times();
    const auto sqlite =
        times.find("BM_SqliteSongSave/iterations:" + std::to_string(Size(40, 400)) + "/real_time");
    if (sqlite != times.end() && sqlite->second > 0)
        for (const auto& [name, time] : times)
            if (name != sqlite->first)
                std::printf("%s: %.2f x SQLite\n", name.c_str(), time / sqlite->second);
    benchmark::Shutdown();
    return 0;
}
