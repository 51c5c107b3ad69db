// cadenzo-tool stopped by a real signal at a random moment of a 20,000-song
// job: afterwards the song table either checks sound with every record, or
// it is refused as needing its rebuild and one `rebuild` makes it sound with
// every record. A rebuild holds duplicates spread over the data file; every
// record of it ends in the table or in SONG.MSG, exactly once.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "catalog/records/catalog_records.h"
#include "catalog/records/table_definitions.h"
#include "engine/engine_start.h"
#include "engine/index/index_check.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "engine/tables/record_ops.h"
#include "engine/tables/table_lifecycle.h"
#include "tests/tools/tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kSongs = 20000;
constexpr std::size_t kLength = SongRecord::storedSize;

Bytes FileData(const std::string& path) {
    std::string text = FileText(path);
    return Bytes(text.begin(), text.end());
}

void FileDataWrite(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Le32(Bytes& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
}

// The records in use of a data file's whole slots after slot 0.
std::vector<Bytes> SlotsInUse(const Bytes& data) {
    std::vector<Bytes> out;
    for (std::size_t at = kLength; at + kLength <= data.size(); at += kLength)
        if ((data[at] | data[at + 1] | data[at + 2] | data[at + 3]) == 0)
            out.emplace_back(data.begin() + std::ptrdiff_t(at),
                             data.begin() + std::ptrdiff_t(at + kLength));
    return out;
}

// The records dumped in a message file: each follows a "Dump follows" line.
std::vector<Bytes> MessageRecords(const Bytes& message) {
    std::vector<Bytes> out;
    const std::string text(message.begin(), message.end());
    const std::string mark = "\r\nDump follows\r\n";
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + mark.size() + kLength)) {
        const std::size_t start = at + mark.size();
        if (start + kLength > text.size()) break;
        out.emplace_back(message.begin() + std::ptrdiff_t(start),
                         message.begin() + std::ptrdiff_t(start + kLength));
    }
    return out;
}

enum class Job { rebuild, bulkImport };

struct Trial {
    Job job;
    int signal;
};

class ToolSignals : public ToolFixture, public ::testing::WithParamInterface<Trial> {
  protected:
    void SetUp() override {
        ToolFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Run({"create"}).exitCode, 0);
        if (GetParam().job == Job::rebuild) {
            // 20,000 songs without an index, one in fifty repeating the name
            // and album of a song 37 records before it.
            Bytes data(kLength, 0);
            Le32(data, 0, -1);
            Le32(data, 8, kSongs);
            Le32(data, 12, std::int32_t(kLength));
            Le32(data, 16, 3);
            for (int i = 0; i < kSongs; ++i) {
                const int base = i % 50 == 49 ? i - 37 : i;
                SongRecord s;
                s.name.Assign("Song " + std::to_string(base));
                s.artist.Assign("Artist " + std::to_string(i));
                s.album.Assign("Album " + std::to_string(base % 300));
                auto b = s.Encode();
                data.insert(data.end(), b.begin(), b.end());
            }
            FileDataWrite(tables_ + "/SONG.DAT", data);
            fs::remove(tables_ + "/SONG.IX");
            original_ = SlotsInUse(data);
            std::sort(original_.begin(), original_.end());
        } else {
            std::string csv = "name,artist,album\n";
            for (int i = 0; i < kSongs; ++i)
                csv += "Song " + std::to_string(i) + ",Artist " + std::to_string(i % 50) +
                       ",Album " + std::to_string(i % 300) + "\n";
            std::ofstream(dir_ + "/songs.csv", std::ios::binary) << csv;
        }
        for (const auto& entry : fs::directory_iterator(tables_))
            start_[entry.path().filename().string()] = FileData(entry.path().string());
    }
    std::vector<std::string> JobArgs() const {
        if (GetParam().job == Job::rebuild) return {"--dir", tables_, "rebuild"};
        return {"--dir", tables_, "import", "songs", dir_ + "/songs.csv", "--bulk"};
    }
    void Restore() {
        for (const auto& entry : fs::directory_iterator(tables_)) fs::remove_all(entry.path());
        for (const auto& [name, bytes] : start_) FileDataWrite(tables_ + "/" + name, bytes);
    }

    // The song table opened as the program opens it: false when it is
    // refused as needing its rebuild. Otherwise it must be sound: every index
    // clean and holding exactly the key of every record in use; `records`
    // gets those records.
    bool SoundTable(std::vector<Bytes>& records, const std::string& what) {
        records.clear();
        EngineStart(kMinimumHeapPagesFlag + 20000, 0);
        DbTable* t = nullptr;
        TableOpen(t, tables_ + "/Song", true, std::int32_t(kLength));
        const std::uint16_t code = DbStatus.code;
        if (DbStatus.ok) {
            std::vector<Bytes> byNumber(std::size_t(t->descriptors[0].highestSlot) + 1);
            for (RecordNumber r = 1; r <= t->descriptors[0].highestSlot; ++r) {
                Bytes rec(kLength);
                RecordGet(t, r, rec);
                if ((rec[0] | rec[1] | rec[2] | rec[3]) != 0) continue;
                records.push_back(rec);
                byNumber[std::size_t(r)] = rec;
            }
            for (int k = 1; k <= 3; ++k) {
                IndexCheckReport report;
                EXPECT_TRUE(IndexCheck(t, k, report)) << what;
                EXPECT_TRUE(report.Clean()) << what << report.Summary();
                EXPECT_EQ(report.entries, std::int32_t(records.size())) << what << " key " << k;
                // Every entry names a record in use, with its key, once.
                std::vector<bool> seen(byNumber.size(), false);
                KeyString value;
                RecordNumber r = 0;
                for (KeySearch(t, k, r, value); DbStatus.ok; KeyNext(t, k, r, value)) {
                    const bool inUse = r >= 1 && std::size_t(r) < byNumber.size() &&
                                       !byNumber[std::size_t(r)].empty() && !seen[std::size_t(r)];
                    if (!inUse) {
                        ADD_FAILURE() << what << " key " << k << " record " << r;
                        break;
                    }
                    seen[std::size_t(r)] = true;
                    EXPECT_EQ(value.Text(), songTableDefinition.keyBuilder(
                                                byNumber[std::size_t(r)].data(), std::uint16_t(k)))
                        << what << " key " << k << " record " << r;
                }
            }
            TableClose(t);
        } else {
            EXPECT_EQ(code, DbCode::needsRebuild) << what;
        }
        EngineStop();
        return code == 0;
    }

    std::map<std::string, Bytes> start_;
    std::vector<Bytes> original_;
};

TEST_P(ToolSignals, TheTableIsSoundOrOneRebuildMakesItSound) {
    // The job takes about a second here (longer for the import); the signal
    // comes at a random moment of its first 800 ms.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 2; ++round) {
        Restore();
        pid_t pid = ToolStart(JobArgs(), dir_ + "/job");
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 800000));
        kill(pid, GetParam().signal);
        ToolResult stopped = ToolWait(pid, dir_ + "/job");
        const std::string what = "round " + std::to_string(round) + ", exit " +
                                 std::to_string(stopped.exitCode) + "\n" + stopped.out +
                                 stopped.err;
        EXPECT_TRUE(stopped.exitCode == 0 || stopped.exitCode == 128 + GetParam().signal) << what;

        // What the data file holds before anything else touches it.
        const Bytes data = FileData(tables_ + "/SONG.DAT");
        const Bytes saved = FileData(tables_ + "/SONG.SAV");
        std::vector<Bytes> records;
        if (!SoundTable(records, what)) {
            ToolResult rebuilt = Run({"rebuild"});
            ASSERT_EQ(rebuilt.exitCode, 0) << what << rebuilt.out << rebuilt.err;
            ASSERT_TRUE(SoundTable(records, what + " (rebuilt)"));
        }
        if (GetParam().job == Job::rebuild) {
            for (Bytes& r : MessageRecords(FileData(tables_ + "/SONG.MSG")))
                records.push_back(std::move(r));
            std::sort(records.begin(), records.end());
            EXPECT_TRUE(records == original_) << what << ": " << records.size() << " records";
        } else {
            // Every song the import had written is kept, once.
            std::vector<Bytes> written = SlotsInUse(saved.empty() ? data : saved);
            std::sort(written.begin(), written.end());
            std::sort(records.begin(), records.end());
            EXPECT_TRUE(records == written) << what;
        }
        EXPECT_FALSE(fs::exists(tables_ + "/SONG.SAV")) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Signals, ToolSignals,
    ::testing::Values(Trial{Job::rebuild, SIGKILL}, Trial{Job::rebuild, SIGTERM},
                      Trial{Job::rebuild, SIGHUP}, Trial{Job::bulkImport, SIGKILL},
                      Trial{Job::bulkImport, SIGTERM}, Trial{Job::bulkImport, SIGHUP}),
    [](const auto& info) {
        const char* job = info.param.job == Job::rebuild ? "Rebuild" : "BulkImport";
        const char* sig = info.param.signal == SIGKILL   ? "Kill"
                          : info.param.signal == SIGTERM ? "Term"
                                                         : "Hangup";
        return std::string(job) + sig;
    });

}  // namespace
