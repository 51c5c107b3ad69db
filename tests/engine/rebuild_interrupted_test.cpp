// A rebuild that is cut short, by a power loss after any of its steps or by
// any one of its file calls failing, never loses or hides a record: until a
// later rebuild has run, the table either refuses to open as needing its
// rebuild or opens complete; that later rebuild ends with every record of the
// original data file in the table or in the message file, exactly once.
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "engine/files/file_services.h"
#include "tests/engine/rebuild_fixture.h"
#include "tests/engine/support/fault_injection.h"

namespace {

namespace fs = std::filesystem;
using namespace rebuildtest;

class RebuildInterrupted : public RebuildFixture {
  protected:
    // 60 records with distinct bytes, key 1 repeating now and then over the
    // whole file, three slots freed; the index file is gone, so the table
    // needs its rebuild. What reaches the disk is the crash simulator's
    // business, so the real commits are skipped: they would only make the
    // hundreds of rebuilds here wait for the disk.
    void SetUp() override {
        RebuildFixture::SetUp();
        FileServices noSync = FileServicesActive();
        noSync.fsync = [](int) { return 0; };
        noSync.fdatasync = [](int) { return 0; };
        noSync_.emplace(std::move(noSync));
        std::mt19937 random(3);
        std::vector<Record> records;
        for (int i = 0; i < 60; ++i)
            records.push_back(Make("k" + std::to_string(random() % 45),
                                   "v" + std::to_string(random() % 4), std::uint8_t(i + 1)));
        Fill(records, {5, 31, 47});
        fs::remove("T.IX");
        for (int i = 0; i < 60; ++i)
            if (i + 1 != 5 && i + 1 != 31 && i + 1 != 47)
                original_.push_back(records[std::size_t(i)]);
        start_ = DirectoryImages(dir_.path());
    }

    // Before the later rebuild: the table refuses to open as needing its
    // rebuild, or it opens with everything a complete rebuild gives.
    void ExpectRefusedOrComplete(const std::string& what) {
        DbTable* t = nullptr;
        TableOpen(t, "T", true);
        if (DbStatus.ok) {
            TableClose(t);
            ExpectEveryRecordOnce(what + " (opened before the second rebuild)");
            return;
        }
        EXPECT_EQ(DbStatus.code, DbCode::needsRebuild) << what;
    }

    // Every original record is in the table or in the message file, once.
    void ExpectEveryRecordOnce(const std::string& what) {
        std::map<Record, int> seen;
        for (const Record& r : Contents()) ++seen[r];
        Message m = MessageParse(FileBytes("T.MSG"), recordLength);
        EXPECT_TRUE(m.ok) << what;
        for (const Removed& r : m.removed) ++seen[r.record];
        EXPECT_FALSE(m.removed.empty()) << what;
        for (const Record& r : original_)
            EXPECT_EQ(seen[r], 1) << what << ": " << KeyOf(r.data(), 1);
        EXPECT_EQ(seen.size(), original_.size()) << what;
        EXPECT_FALSE(FileThere("T.SAV")) << what;
    }

    void TearDown() override {
        noSync_.reset();
        RebuildFixture::TearDown();
    }

    std::optional<FileServicesScope> noSync_;
    std::vector<Record> original_;
    FileImages start_;
};

TEST_F(RebuildInterrupted, APowerLossAfterAnyStep) {
    CrashSimulator sim(dir_.path());
    Run();
    ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
    ASSERT_GT(sim.Steps(), 8);
    TempDir other;
    for (int step = 0; step <= sim.Steps(); ++step) {
        for (CrashMode mode : {CrashMode::keepAll, CrashMode::dropAll, CrashMode::random}) {
            sim.MaterializeInto(other.path(), step, mode, std::uint32_t(step));
            ASSERT_EQ(chdir(other.path().c_str()), 0);
            const std::string what = sim.Describe(step) + "mode " + std::to_string(int(mode));
            ExpectRefusedOrComplete(what);
            Run();
            EXPECT_TRUE(DbStatus.ok) << what << "\ncode " << DbStatus.code;
            if (DbStatus.ok) ExpectEveryRecordOnce(what);
            ASSERT_EQ(chdir(dir_.path().c_str()), 0);
            if (HasFailure()) return;
        }
    }
}

// The message file of a rebuild that continues one cut short after its
// duplicates were listed names them once: the section is not written again.
TEST_F(RebuildInterrupted, AContinuedRebuildDoesNotListTheDuplicatesAgain) {
    CrashSimulator sim(dir_.path());
    Run();
    ASSERT_TRUE(DbStatus.ok);
    const std::vector<std::uint8_t> message = FileBytes("T.MSG");
    TempDir other;
    int cut = 0;
    for (int step = 1; step <= sim.Steps(); ++step) {
        FileImages files = sim.Materialize(step, CrashMode::dropAll);
        if (files.count("T.MSG") && files["T.MSG"] == message && files.count("T.SAV")) {
            ++cut;
            DirectoryWrite(other.path(), files);
            ASSERT_EQ(chdir(other.path().c_str()), 0);
            Run();
            EXPECT_TRUE(DbStatus.ok) << DbStatus.code;
            EXPECT_EQ(FileBytes("T.MSG"), message) << sim.Describe(step);
            ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        }
    }
    EXPECT_GT(cut, 3);
}

TEST_F(RebuildInterrupted, EveryFileCallFailingInTurn) {
    int calls = 0;
    {
        FaultInjector counting;
        Run();
        ASSERT_TRUE(DbStatus.ok);
        calls = counting.Count(FileCall::any);
    }
    ASSERT_GT(calls, 20);
    for (int n = 1; n <= calls; ++n) {
        DirectoryWrite(dir_.path(), start_);
        const std::string what = "call " + std::to_string(n);
        const int descriptors = OpenDescriptors();
        {
            FaultInjector faults;
            faults.FailCall(FileCall::any, n, EIO);
            Run();
            EXPECT_TRUE(faults.Fired()) << what;
        }
        EXPECT_EQ(OpenDescriptors(), descriptors) << what << " left a file open";
        if (DbStatus.ok) {
            // A failure the rebuild can do without: closing a file it only
            // read, or syncing a directory that cannot be synced.
            ExpectEveryRecordOnce(what + " (the rebuild went on)");
            continue;
        }
        ExpectRefusedOrComplete(what);
        Run();
        ASSERT_TRUE(DbStatus.ok) << what << ": " << DbStatus.code;
        ExpectEveryRecordOnce(what);
        if (HasFailure()) return;
    }
}

// A journaled RecordAdd that appends a slot, cut at every step and rolled
// back at the next open, leaves no trace that a rebuild can find: the record
// is in the rebuilt table exactly when the open showed it.
TEST_F(RebuildInterrupted, ARolledBackAppendDoesNotComeBack) {
    for (const auto& entry : fs::directory_iterator(dir_.path())) fs::remove_all(entry.path());
    Fill({Make("a", "1"), Make("b", "2"), Make("c", "1")});  // no free slot
    Run();
    ASSERT_TRUE(DbStatus.ok);
    const Record added = Make("added", "new", 0xee);
    std::optional<CrashSimulator> sim;
    DbTable* t = nullptr;
    TableOpen(t, "T", true);
    ASSERT_TRUE(DbStatus.ok);
    sim.emplace(dir_.path());
    RecordNumber n = 0;
    RecordAdd(t, n, added);
    ASSERT_TRUE(DbStatus.ok);
    TableClose(t);
    TempDir other;
    for (int step = 0; step <= sim->Steps(); ++step) {
        for (CrashMode mode : {CrashMode::keepAll, CrashMode::dropAll}) {
            sim->MaterializeInto(other.path(), step, mode);
            ASSERT_EQ(chdir(other.path().c_str()), 0);
            TableOpen(t, "T", true);
            ASSERT_TRUE(DbStatus.ok) << sim->Describe(step) << DbStatus.code;
            bool shown = false;
            for (RecordNumber r = 1; r <= t->descriptors[0].highestSlot; ++r) {
                Record rec(recordLength);
                RecordGet(t, r, rec);
                shown = shown || rec == added;
            }
            TableClose(t);
            Run();
            ASSERT_TRUE(DbStatus.ok) << DbStatus.code;
            std::vector<Record> contents = Contents();
            EXPECT_EQ(std::count(contents.begin(), contents.end(), added), shown ? 1 : 0)
                << sim->Describe(step);
            ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        }
    }
}

}  // namespace
