// What the page reads of a KeyNext pass cost with 8 and with 300 buffers to
// read into, with 300 buffers each brought into the processor's cache just
// before its read, and with 8 buffers beside as much other memory in use as
// 300 buffers are. The reads are those of the engine: the index file of a song
// table of 20,000 entries (as bench_engine_ops' KeyNext walks it), the pages
// in the order one pass of KeyNext over key 1 reads them, each the whole slot
// of its page. Only the reads are timed (each one, with the steady clock);
// the engine takes no part in them.
// The sides take turns, and the last lines give the median of the
// round-by-round ratios to the 8 buffers, with their range.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/files/file_services.h"
#include "engine/index/index_page.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"

using namespace bench;

namespace {

constexpr int kEntries = 20000;

struct PageRead {
    off_t offset;
    std::size_t length;
};

// The table's index file (a descriptor of its own) and its reads in one
// KeyNext pass over key 1, with a cache too small to keep any leaf from one
// pass to the next.
struct Pass {
    int indexFile = -1;
    std::vector<PageRead> reads;
};

Pass PassReads(const ScratchDir& dir) {
    if (!EngineStartWith(CacheKind::heap8)) std::abort();
    DbTable* table = TableCreateFor(TableKind::songs, dir.path(), false);
    for (int i = 0; i < kEntries; ++i)
        if (!RowStore(table, MakeRow(TableKind::songs, i))) std::abort();
    TableClose(table);
    table = TableOpenFor(TableKind::songs, dir.path(), false);
    if (!table) std::abort();
    const int indexFile = table->indexFile.handle;
    Pass pass{dup(indexFile), {}};
    std::vector<PageRead>& reads = pass.reads;
    FileServices services = FileServicesActive();
    const auto pread = services.pread;
    services.pread = [&](int fd, void* buffer, std::size_t count, off_t offset) {
        if (fd == indexFile) reads.push_back(PageRead{offset, count});
        return pread(fd, buffer, count, offset);
    };
    {
        FileServicesScope scope(services);
        RecordNumber r = 0;
        KeyString k;
        for (KeyNext(table, 1, r, k); DbStatus.ok; KeyNext(table, 1, r, k)) {
        }
    }
    TableClose(table);
    EngineStopAll();
    return pass;
}

// Page buffers of the cache's size.
std::vector<std::unique_ptr<std::uint8_t[]>> Buffers(int n) {
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers;
    for (int i = 0; i < n; ++i)
        buffers.push_back(std::make_unique<std::uint8_t[]>(index_page::kPageBufferSize));
    return buffers;
}

}  // namespace

int main() {
    ScratchDir dir;
    const Pass pass = PassReads(dir);
    const std::vector<PageRead>& reads = pass.reads;
    const int fd = pass.indexFile;
    if (fd < 0 || reads.empty()) {
        std::fprintf(stderr, "no index file or no reads\n");
        return 1;
    }
    const int passes = Size(10, 40);
    const int rounds = Size(5, 15);
    auto few = Buffers(8);
    auto many = Buffers(300);
    auto others = Buffers(300);
    volatile std::uint8_t sink = 0;

    // Every 64th byte of a buffer read, so that all of it is in the
    // processor's cache.
    auto touch = [&](const std::uint8_t* buffer) {
        for (int at = 0; at < index_page::kPageBufferSize; at += 64) sink = sink + buffer[at];
    };
    // Reads one pass after another into `buffers` in turn, as the cache's
    // least recently used buffer takes each page. Untimed: with `warm`, the
    // buffer is touched before its read; with `beside`, a buffer's worth of
    // that other memory is touched after each read. The seconds the reads
    // took.
    auto run = [&](std::vector<std::unique_ptr<std::uint8_t[]>>& buffers, bool warm,
                   std::vector<std::unique_ptr<std::uint8_t[]>>* beside) {
        std::chrono::duration<double> reading{0};
        std::size_t next = 0;
        for (int p = 0; p < passes; ++p)
            for (const PageRead& read : reads) {
                std::uint8_t* buffer = buffers[next % buffers.size()].get();
                if (warm) touch(buffer);
                const auto start = std::chrono::steady_clock::now();
                if (pread(fd, buffer, read.length, read.offset) != ssize_t(read.length))
                    std::abort();
                reading += std::chrono::steady_clock::now() - start;
                if (beside) touch((*beside)[next % beside->size()].get());
                ++next;
            }
        return reading.count();
    };
    const std::vector<Side> sides = {
        {"8 buffers", [&] { return run(few, false, nullptr); }},
        {"300 buffers", [&] { return run(many, false, nullptr); }},
        {"300 buffers, each touched first", [&] { return run(many, true, nullptr); }},
        {"8 buffers beside 300 others", [&] { return run(few, false, &others); }},
    };
    std::printf("%s\n", MachineDescription(dir.path()).c_str());
    std::printf("%zu page reads a pass, %d passes a run, %d rounds\n", reads.size(), passes,
                rounds);
    const auto times = Turns(sides, rounds);
    const double perRead = 1e9 / double(reads.size()) / double(passes);
    for (std::size_t s = 0; s < sides.size(); ++s)
        std::printf("  %-32s %6.0f ns a read (median)\n", sides[s].name.c_str(),
                    SpreadOf(times[s]).median * perRead);
    RatioLine("300 buffers / 8 buffers", times[1], times[0]);
    RatioLine("300 touched first / 8 buffers", times[2], times[0]);
    RatioLine("8 beside 300 others / 8 buffers", times[3], times[0]);
    close(fd);
    return 0;
}
