// cadenzo-tool scan over a generated music folder: 5,000 audio files in a
// full run (500 otherwise), a mix of MP3 (ID3v2), FLAC, M4A and Ogg Vorbis,
// ten songs to an album, in folders of 100 files. Three runs: the dry run
// (the walk, the tag reading and the lookups, nothing stored), the bulk scan
// (stored without journal, written once at the end) and the journaled scan
// (every song and album a durable change). Each starts from empty tables and
// reports the files read per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "bench/bench_support.h"
#include "tests/tools/support/audio_samples.h"
#include "tools/cadenzo_tool/tool_commands.h"

using namespace bench;

namespace {

int FileCount() {
    return Size(500, 5000);
}

// The music folder, made once for all runs.
const std::string& MusicFolder() {
    static ScratchDir dir;
    static std::string music = [] {
        std::string path = dir / "music";
        const AudioFormat formats[] = {AudioFormat::mp3Id3v2, AudioFormat::mp3Id3v2,
                                       AudioFormat::mp3Id3v2, AudioFormat::flac,
                                       AudioFormat::mp3Id3v2, AudioFormat::m4a,
                                       AudioFormat::mp3Id3v2, AudioFormat::oggVorbis,
                                       AudioFormat::flac,     AudioFormat::mp3Id3v2};
        for (int i = 0; i < FileCount(); ++i) {
            std::string folder = path + "/Artist " + std::to_string(i / 100);
            std::filesystem::create_directories(folder);
            AudioFormat format = formats[i % 10];
            SampleTags tags{"Song " + std::to_string(i),
                            "The Artist " + std::to_string(i / 100),
                            "",
                            "Album " + std::to_string(i / 10),
                            "Rock",
                            unsigned(1960 + i / 10 % 60)};
            std::string file = folder + "/" + std::to_string(i) + AudioFormatExtension(format);
            if (!AudioSampleWrite(file, format, &tags)) std::abort();
        }
        return path;
    }();
    return music;
}

// Runs a tool command in the tables' directory, its output swallowed.
int Tool(int (*command)(const ToolArgs&), const ToolArgs& args, const std::string& tables) {
    std::ostringstream swallowed;
    std::streambuf* out = std::cout.rdbuf(swallowed.rdbuf());
    std::string here = std::filesystem::current_path();
    std::filesystem::current_path(tables);
    int code = command(args);
    std::filesystem::current_path(here);
    std::cout.rdbuf(out);
    return code;
}

void Scan(benchmark::State& state, bool dryRun, bool bulk) {
    const std::string& music = MusicFolder();
    ScratchDir tables;
    ToolArgs create;
    create.force = true;
    ToolArgs scan;
    scan.operands = {music};
    scan.dryRun = dryRun;
    scan.bulk = bulk;
    for (auto _ : state) {
        state.PauseTiming();
        if (Tool(CommandCreate, create, tables.path()) != 0) {
            state.SkipWithError("create failed");
            break;
        }
        state.ResumeTiming();
        if (Tool(CommandScan, scan, tables.path()) != 0) {
            state.SkipWithError("the scan failed");
            break;
        }
    }
    state.counters["files/s"] =
        benchmark::Counter(double(FileCount()), benchmark::Counter::kIsIterationInvariantRate);
}

void ScanDryRun(benchmark::State& state) {
    Scan(state, true, false);
}
void ScanBulk(benchmark::State& state) {
    Scan(state, false, true);
}
void ScanJournaled(benchmark::State& state) {
    Scan(state, false, false);
}

BENCHMARK(ScanDryRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ScanBulk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ScanJournaled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
