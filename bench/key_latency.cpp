// The time from a key sent by tmux to the screen showing its effect: Next
// (Alt+N) in the Song Found window on a catalogue of 100,000 songs, filled
// with `cadenzo-tool import --bulk`, the program built as the benchmarks are.
// Each step sends the key through a tmux control client and reads the screen
// through the same client until the next song's name shows; the time one
// screen read takes is printed as the resolution. Steps are 150 ms apart,
// so that the pushed-in look of the button is back before the next key.
// Needs tmux; without it the run says so and ends with status 0.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "tests/e2e/support/tmux_control.h"
#include "tests/e2e/support/tmux_session.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSongs = 100000;
constexpr int kFirstSong = 50000;
constexpr int kWaitMs = 30000;

std::string BinDir() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";  // paths made here hold no quote
}

std::string SongName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "Title %06d", i);
    return name;
}

bool Shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

int Fail(const char* what, const e2e::TmuxSession& s) {
    std::fprintf(stderr, "bench_key_latency: %s\n%s", what, s.ScreenText().c_str());
    return 1;
}

}  // namespace

int main() {
    signal(SIGPIPE, SIG_IGN);
    if (!e2e::TmuxSession::TmuxAvailable()) {
        std::printf("bench_key_latency: tmux is not installed; nothing measured\n");
        return 0;
    }
    const int steps = bench::Size(40, 200);
    const std::string bin = BinDir();
    bench::ScratchDir dir;

    {
        std::ofstream csv(dir / "songs.csv");
        csv << "name,artist,album\n";
        for (int i = 0; i < kSongs; ++i)
            csv << SongName(i) << ",Artist " << (i * 7919LL) % 5000 << ",Album "
                << (i * 104729LL) % 9000 << "\n";
    }
    const std::string tool = Quote(bin + "/cadenzo-tool") + " --dir " + Quote(dir.path());
    const auto loadStart = Clock::now();
    if (std::system((tool + " create >/dev/null").c_str()) != 0 ||
        std::system(
            (tool + " import songs " + Quote(dir / "songs.csv") + " --bulk >/dev/null").c_str()) !=
            0) {
        std::fprintf(stderr, "bench_key_latency: the tool could not fill the tables\n");
        return 1;
    }
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();

    e2e::TmuxSession::Options options;
    options.directory = dir.path();
    e2e::TmuxSession session({bin + "/cadenzo"}, options);
    if (!session.Started()) {
        std::fprintf(stderr, "bench_key_latency: tmux did not start the program\n");
        return 1;
    }
    if (!session.WaitFor("Creating New Configuration File", kWaitMs))
        return Fail("no settings notice", session);
    session.Keys({"Enter"});
    if (!session.WaitGone("Creating New Configuration File", kWaitMs))
        return Fail("the notice stayed", session);
    session.Keys({"F3"});
    if (!session.WaitFor("Find Song", kWaitMs)) return Fail("no Find Song window", session);
    session.Type(SongName(kFirstSong));
    session.Keys({"M-f"});
    if (!session.WaitFor("Song Found", kWaitMs)) return Fail("no Song Found window", session);

    e2e::TmuxControl control(session);
    if (!control.Started()) return Fail("no control client", session);

    // The resolution: how long one read of the screen takes.
    const auto readStart = Clock::now();
    constexpr int reads = 200;
    for (int i = 0; i < reads; ++i) control.Screen();
    const double readMs =
        std::chrono::duration<double, std::milli>(Clock::now() - readStart).count() / reads;

    std::vector<double> latencies;
    for (int i = 1; i <= steps; ++i) {
        const std::string expected = SongName(kFirstSong + i);
        const auto start = Clock::now();
        control.Command("send-keys -t main M-n");
        for (;;) {
            if (Shows(control.Screen(), expected)) break;
            if (Clock::now() - start > std::chrono::milliseconds(kWaitMs))
                return Fail(("Next did not show " + expected).c_str(), session);
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    session.Keys({"F10"});
    session.WaitEnded(kWaitMs);

    std::printf("Key to screen, Next in Song Found on %d songs (bulk import %.2f s), %d steps:\n",
                kSongs, loadSeconds, steps);
    std::printf("  median %.2f ms, 90th percentile %.2f ms, max %.2f ms, min %.2f ms\n",
                Percentile(latencies, 0.5), Percentile(latencies, 0.9),
                *std::max_element(latencies.begin(), latencies.end()),
                *std::min_element(latencies.begin(), latencies.end()));
    std::printf("  one screen read through the control client: %.3f ms\n", readMs);
    std::printf("  goal: under 16 ms: %s\n", Percentile(latencies, 0.9) < 16.0 ? "met" : "missed");
    return 0;
}
