// The test kit itself: what the crash simulator keeps and drops, and which
// calls the fault injector fails.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include <gtest/gtest.h>

#include "engine/files/db_file.h"
#include "engine/status.h"
#include "tests/engine/support/crash_simulator.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

// Takes the characters up to the terminating zero and leaves the zero out, so the result compares
// equal to raw file content; a text with a zero inside would be cut there.
std::vector<std::uint8_t> Bytes(const char* text) {
    return std::vector<std::uint8_t>(text, text + std::char_traits<char>::length(text));
}

TEST(CrashSimulatorTest, WritesSinceTheLastCommitAreKeptOrDroppedOneByOne) {
    TempDir dir;
    FileBytesWrite(dir / "F", Bytes("old!"));
    CrashSimulator sim(dir.path());
    StatusReset();
    DbFile f;
    FileInit(f, dir / "F");
    FileOpen(f);
    FileWriteAt(f, 0, 2, "ab");     // step 1
    // Fixes "abd!" as the content that every later dropAll falls back to.
    FileCommit(f);                  // step 2
    FileWriteAt(f, 2, 2, "cd");     // step 3
    FileWriteAt(f, 4, 2, "ef");     // step 4
    FileWriteAt(f, 1, 0, nullptr);  // step 5: truncation to 1 byte
    ASSERT_TRUE(DbStatus.ok);
    // Closing this way adds neither a step nor a commit, as the two counts below show.
    FileAbandon(f);
    ASSERT_EQ(sim.Steps(), 5);
    EXPECT_EQ(sim.Commits(), 1);

    // Each row replays the first `step` calls. At step 4, "cd" at offset 2 and "ef" at offset 4
    // turn the committed "abd!" into "abcdef"; dropping both gives "abd!" again. At step 1 nothing
    // is committed yet, so dropAll gives the starting content.
    struct Case {
        int step;
        CrashMode mode;
        const char* content;
    } cases[] = {
        {0, CrashMode::keepAll, "old!"}, {1, CrashMode::dropAll, "old!"},
        {1, CrashMode::keepAll, "abd!"}, {2, CrashMode::dropAll, "abd!"},
        {4, CrashMode::dropAll, "abd!"}, {4, CrashMode::keepAll, "abcdef"},
        {5, CrashMode::keepAll, "a"},    {5, CrashMode::dropAll, "abd!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim.Materialize(c.step, c.mode)["F"], Bytes(c.content))
            << c.step << " " << int(c.mode);

    // Random mixes: every outcome is one of the four combinations of the
    // two writes of step 3 and 4, the same one for the same seed, and
    // different seeds reach more than one.
    std::set<std::vector<std::uint8_t>> seen;
    for (std::uint32_t seed = 0; seed < 32; ++seed) {
        auto once = sim.Materialize(4, CrashMode::random, seed)["F"];
        EXPECT_EQ(once, sim.Materialize(4, CrashMode::random, seed)["F"]);
        seen.insert(once);
    }
    // With only "cd" kept the file is "abcd"; with only "ef" kept it is "abd!ef", because the
    // write at offset 4 lands right behind the old four bytes.
    std::set<std::vector<std::uint8_t>> possible = {Bytes("abd!"), Bytes("abcd"), Bytes("abd!ef"),
                                                    Bytes("abcdef")};
    for (const auto& s : seen) EXPECT_TRUE(possible.count(s));
    // The 32 seeds must reach at least three of the four mixes.
    EXPECT_GT(seen.size(), 2u);
}

TEST(CrashSimulatorTest, CreationDeletionAndRenameAreDurableAtOnce) {
    TempDir dir, out;
    FileBytesWrite(dir / "GONE", Bytes("x"));
    CrashSimulator sim(dir.path());
    StatusReset();
    DbFile f;
    FileInit(f, dir / "New");
    FileCreate(f);
    FileWriteAt(f, 0, 3, "abc");
    FileAbandon(f);
    DbFile g;
    FileInit(g, dir / "GONE");
    FileDelete(g);
    FileRename(f, dir / "Moved");
    ASSERT_TRUE(DbStatus.ok);
    // Even with every uncommitted write dropped, the names must show all three changes. They are
    // looked up in upper case, although the file was created as "New" and renamed to "Moved".
    sim.MaterializeInto(out.path(), sim.Steps(), CrashMode::dropAll);
    EXPECT_FALSE(FileThere(out / "GONE"));
    EXPECT_FALSE(FileThere(out / "NEW"));
    EXPECT_TRUE(FileThere(out / "MOVED"));
    EXPECT_TRUE(FileBytes(out / "MOVED").empty());  // its write was never committed
    // Goes into the same directory again, so the empty file from the first pass must be replaced.
    sim.MaterializeInto(out.path(), sim.Steps(), CrashMode::keepAll);
    EXPECT_EQ(FileBytes(out / "MOVED"), Bytes("abc"));
}

// A file that was open before the simulator came is still followed: a table
// may be opened first and the simulator made for one operation.
TEST(CrashSimulatorTest, FilesOpenedBeforeItAreFollowed) {
    TempDir dir;
    FileBytesWrite(dir / "F", Bytes("old!"));
    StatusReset();
    DbFile f;
    FileInit(f, dir / "F");
    FileOpen(f);
    // Made after the open but before the first write, so its starting content is "old!" and all
    // three calls below count as steps.
    CrashSimulator sim(dir.path());
    FileWriteAt(f, 0, 2, "ab");
    FileCommit(f);
    FileWriteAt(f, 2, 1, "c");
    ASSERT_TRUE(DbStatus.ok);
    FileAbandon(f);
    ASSERT_EQ(sim.Steps(), 3);
    EXPECT_EQ(sim.Commits(), 1);
    EXPECT_EQ(sim.Materialize(3, CrashMode::dropAll)["F"], Bytes("abd!"));
    EXPECT_EQ(sim.Materialize(3, CrashMode::keepAll)["F"], Bytes("abc!"));
}

TEST(FaultInjectorTest, TheChosenCallFailsAndOnlyThatOne) {
    TempDir dir;
    FileBytesWrite(dir / "F", Bytes("0123456789"));
    StatusReset();
    DbFile f;
    FileInit(f, dir / "F");
    FileOpen(f);
    std::uint8_t b[4];
    FaultInjector faults;
    // Calls are counted from the injector's construction, so the open above is not among them.
    faults.FailCall(FileCall::read, 2, EIO);
    FileReadAt(f, 0, 4, b);
    EXPECT_TRUE(DbStatus.ok);
    FileReadAt(f, 0, 4, b);
    EXPECT_EQ(DbStatus.code, DbCode::systemFailure);
    StatusReset();
    FileReadAt(f, 0, 4, b);
    EXPECT_TRUE(DbStatus.ok);
    // The failed read counts too.
    EXPECT_EQ(faults.Count(FileCall::read), 3);
    EXPECT_EQ(faults.Count(FileCall::any), 3);

    // Restarts the count; otherwise the first write below would already be the fourth call and
    // fail.
    faults.Reset();
    faults.FailFrom(FileCall::any, 2, ENOSPC);
    FileWriteAt(f, 0, 1, "x");
    EXPECT_TRUE(DbStatus.ok);
    FileWriteAt(f, 0, 1, "y");
    FileCommit(f);
    // The status still holds the write's code after the commit that follows it.
    EXPECT_EQ(DbStatus.code, DbCode::writeShort);
    EXPECT_EQ(FileBytes(dir / "F")[0], 'x');
    // FailFrom stays in force for all later calls, so it is lifted before the file is closed.
    faults.Reset();
    FileAbandon(f);
}

}  // namespace
