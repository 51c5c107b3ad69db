// The table rebuild against SQLite's REINDEX of the same three indexes on the
// same 100,000 songs. The songs are the catalogue's own records (157 bytes)
// with its key builder (key 1 name and album, 100 characters, unique; keys 2
// and 3 artist and album, 50 characters, with duplicates); SQLite holds the
// same records and the same key texts in a table with the same three indexes,
// synchronous=FULL and journal_mode=DELETE, so that both end durable. The two
// take turns (rebuild, REINDEX, rebuild, ...); the benchmark reports the
// median of the per-turn ratios rebuild/REINDEX with their range, the median
// times, and the commits (fsync and fdatasync) of each side per run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sync_count.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/table_definitions.h"
#include "engine/engine_start.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "engine/tables/table_rebuild.h"

using namespace bench;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSongs = 100000;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Song i as the catalogue stores it, with the key texts its builder gives.
Song CatalogSong(int i) {
    const Song words = MakeSong(i);
    auto text = [](const KeyString& k, std::size_t from, std::size_t n) {
        std::string s = k.Text().substr(from, n);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    SongRecord s;
    s.name.Assign("#" + std::to_string(i) + " " + text(words.name, 0, 40));
    s.artist.Assign(text(words.artist, 0, 50));
    s.album.Assign(text(words.album, 0, 50));
    Song song;
    auto bytes = s.Encode();
    song.record.assign(bytes.begin(), bytes.end());
    song.name.Assign(SongKey(s, 1));
    song.artist.Assign(SongKey(s, 2));
    song.album.Assign(SongKey(s, 3));
    return song;
}

void Rebuild(const std::string& dir) {
    const CatalogTableDefinition& d = songTableDefinition;
    TableRebuild(dir + "/SONG", std::int32_t(d.recordLength), d.keyCount, d.keys,
                 [](const std::uint8_t* record, KeyNumber k) {
                     return SongKeyFromBytes(record, std::uint16_t(k));
                 });
}

void RebuildAgainstReindex(benchmark::State& state) {
    ScratchDir engineDir, sqliteDir;
    EngineStart(kMinimumHeapPagesFlag + 20000, 0);
    if (!DbStatus.ok) return state.SkipWithError("EngineStart failed");
    {
        const CatalogTableDefinition& d = songTableDefinition;
        TableCreate(engineDir / "SONG", std::int32_t(d.recordLength), d.keyCount, d.keys);
        DbTable* t = nullptr;
        TableOpen(t, engineDir / "SONG", false);
        SqliteSongs db(sqliteDir / "songs.db", true);
        db.Begin();
        for (int i = 0; i < kSongs; ++i) {
            Song song = CatalogSong(i);
            RecordNumber n = 0;
            RecordAdd(t, n, song.record);
            db.Insert(song);
        }
        db.Commit();
        TableClose(t);
        if (!DbStatus.ok) return state.SkipWithError("filling the table failed");
        Rebuild(engineDir.path());  // the first rebuild builds the indexes
        if (!DbStatus.ok) return state.SkipWithError("the first rebuild failed");
    }
    SqliteSongs db(sqliteDir / "songs.db", true);
    std::vector<double> engine, sqlite, ratios;
    std::int64_t engineCommits = 0, sqliteCommits = 0;
    for (auto _ : state) {
        std::int64_t commits = 0;
        auto t0 = Clock::now();
        {
            CommitCounter counter;
            Rebuild(engineDir.path());
            commits = counter.Count();
        }
        const double e = Seconds(t0);
        if (!DbStatus.ok) return state.SkipWithError("the rebuild failed");
        const std::int64_t syncs = SyncCountsNow().all;
        t0 = Clock::now();
        db.Exec("REINDEX song");
        const double s = Seconds(t0);
        state.SetIterationTime(e);
        engine.push_back(e);
        sqlite.push_back(s);
        ratios.push_back(e / s);
        engineCommits = commits;
        sqliteCommits = SyncCountsNow().all - syncs;
    }
    EngineStop();
    state.counters["songs"] = kSongs;
    state.counters["rebuild_s"] = Median(engine);
    state.counters["reindex_s"] = Median(sqlite);
    state.counters["ratio_median"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["rebuild_commits"] = double(engineCommits);
    state.counters["reindex_commits"] = double(sqliteCommits);
    std::printf(
        "rebuild/REINDEX of %d songs, %zu turns: median %.3f (range %.3f to %.3f); "
        "rebuild %.3f s with %lld commits, REINDEX %.3f s with %lld commits\n",
        kSongs, ratios.size(), Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
        *std::max_element(ratios.begin(), ratios.end()), Median(engine),
        static_cast<long long>(engineCommits), Median(sqlite),
        static_cast<long long>(sqliteCommits));
}

BENCHMARK(RebuildAgainstReindex)
    ->Iterations(Size(5, 15))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
