// A journaled import killed (SIGKILL) at random moments: each row is stored
// as one unit, whole or not at all, so the tool's check finds the tables
// sound every time (after rolling back the row that was being stored), and
// the songs stored are exactly the first rows of the file.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "catalog/records/catalog_records.h"
#include "engine/tables/record_ops.h"
#include "tests/tools/tool_fixture.h"

namespace {

namespace fs = std::filesystem;

// The catalogue in memory where the machine has /dev/shm: a killed process
// leaves its writes to the kernel either way, and the trials stay quick.
class ImportKill : public ToolFixture {
  protected:
    void SetUp() override {
        std::string templ = std::string(fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp") +
                            "/cadenzo-kill-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        tables_ = dir_ + "/tables";
        fs::create_directory(tables_);
    }
};

std::vector<std::string> Rows(int count) {
    std::vector<std::string> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back("Song " + std::to_string(i) + ",Artist " + std::to_string(i % 7) +
                       ",Album " + std::to_string(i % 13));
    return rows;
}

// Waits until the data file holds `records` records or the child ended.
void WaitForRecords(const std::string& dataFile, int records, pid_t pid) {
    const std::uintmax_t target = 157u * std::uintmax_t(1 + records);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(dataFile, error);
        if ((!error && size >= target) || waitpid(pid, nullptr, WNOHANG) != 0) return;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

TEST_F(ImportKill, AtRandomMomentsLeavesTheTablesSound) {
    const std::vector<std::string> rows = Rows(300);
    std::string csv = "name,artist,album\n";
    for (const std::string& row : rows) csv += row + "\n";
    Write("songs.csv", csv);
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    const std::string empty = dir_ + "/empty";
    fs::copy(tables_, empty);

    std::mt19937 random(20261220);
    int rolledBack = 0;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fs::remove_all(tables_);
        fs::copy(empty, tables_);
        const pid_t pid =
            ToolStart({"--dir", tables_, "import", "songs", In("songs.csv")}, dir_ + "/import");
        ASSERT_GT(pid, 0);
        WaitForRecords(tables_ + "/SONG.DAT", 1 + int(random() % 12), pid);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, nullptr, 0), pid);

        const ToolResult check = Run({"check"});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        if (check.err.find("was rolled back") != std::string::npos) ++rolledBack;

        // Every song stored is a whole row, and they are the first rows.
        std::vector<std::string> stored;
        DbTable* songs = OpenSongs();
        ASSERT_NE(songs, nullptr);
        for (RecordNumber n = 1; n <= songs->descriptors[0].highestSlot; ++n) {
            std::array<std::uint8_t, SongRecord::storedSize> bytes{};
            RecordGet(songs, n, bytes);
            ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
            const SongRecord song = SongRecord::Decode(bytes.data());
            if (song.status == 0)
                stored.push_back(song.name.Text() + "," + song.artist.Text() + "," +
                                 song.album.Text());
        }
        CloseSongs(songs);
        std::vector<std::string> first(rows.begin(), rows.begin() + long(stored.size()));
        std::sort(stored.begin(), stored.end());
        std::sort(first.begin(), first.end());
        EXPECT_EQ(stored, first);
    }
    EXPECT_GT(rolledBack, 0) << "some kill came while a row was being stored";
}

}  // namespace
