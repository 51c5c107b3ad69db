// cadenzo-tool on a catalogue it may not write, and on a full disk: the
// commands that only read work and change nothing; the others say which
// directory or file is not writable; a failed export keeps the old file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "catalog/records/catalog_records.h"
#include "engine/tables/record_ops.h"
#include "tests/engine/support/fault_injection.h"
#include "tests/tools/tool_fixture.h"

namespace {

namespace fs = std::filesystem;

class ReadOnlyCatalogue : public ToolFixture {
  protected:
    void SetUp() override {
        ToolFixture::SetUp();
        ASSERT_EQ(Run({"create"}).exitCode, 0);
        Write("songs.csv", "name,artist,album\nHelp,The Beatles,Help!\nYesterday,B,C\nX,Y,Z\n");
        ASSERT_EQ(Run({"import", "songs", In("songs.csv")}).exitCode, 0);
        Write("albums.csv", "name,artist\nThe Wall,Pink Floyd\n");
        ASSERT_EQ(Run({"import", "albums", In("albums.csv")}).exitCode, 0);
    }

    // Takes write permission away from the tool: as root by running it as
    // another user (root may write anything), else by the permission bits.
    void MakeReadOnly() {
        asOtherUser_ = geteuid() == 0;
        ::chmod(dir_.c_str(), 0755);
        if (asOtherUser_) {
            ::chmod(tables_.c_str(), 0755);
            for (const auto& e : fs::directory_iterator(tables_)) ::chmod(e.path().c_str(), 0644);
        } else {
            for (const auto& e : fs::directory_iterator(tables_)) ::chmod(e.path().c_str(), 0444);
            ::chmod(tables_.c_str(), 0555);
        }
        for (const auto& e : fs::directory_iterator(tables_))
            before_[e.path().filename().string()] = FileText(e.path().string());
    }
    ToolResult RunReadOnly(const std::vector<std::string>& args) {
        ToolLaunch launch;
        launch.asOtherUser = asOtherUser_;
        return RunWith(args, launch);
    }
    // Every table file as it was, and no file more.
    void ExpectUnchanged() {
        std::map<std::string, std::string> now;
        for (const auto& e : fs::directory_iterator(tables_))
            now[e.path().filename().string()] = FileText(e.path().string());
        EXPECT_TRUE(now == before_) << "the catalogue changed";
    }

    // Leaves the song table's journal holding an unfinished change: every
    // write of a save fails from the record on, its rollback included.
    void LeaveUnfinishedChange() {
        DbTable* t = OpenSongs();
        {
            FaultInjector faults;
            faults.FailFrom(FileCall::write, 2, EIO);
            SongRecord s;
            s.name.Assign("Lost");
            auto bytes = s.Encode();
            RecordNumber n = 0;
            RecordAdd(t, n, bytes);
            EXPECT_FALSE(DbStatus.ok);
            CloseSongs(t);
        }
        ASSERT_GT(Size("SONG.DIA"), 1u) << "the journal should hold the unfinished change";
    }

    bool asOtherUser_ = false;
    std::map<std::string, std::string> before_;
};

TEST_F(ReadOnlyCatalogue, ReadingCommandsWorkAndTheOthersSayWhy) {
    MakeReadOnly();
    ToolResult r = RunReadOnly({"info"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("records in use: 3"), std::string::npos) << r.out;
    r = RunReadOnly({"check"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    r = RunReadOnly({"export", "songs"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "name,artist,album\r\nHelp,\"Beatles, The\",Help!\r\nX,Y,Z\r\nYesterday,B,C\r\n");
    r = RunReadOnly({"export", "albums"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"Wall, The\",Pink Floyd"), std::string::npos) << r.out;

    const std::string notWritable = "the directory " + tables_ + " is not writable (";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"rebuild"},
         "cannot rebuild the Song table: " + notWritable +
             "Permission denied); nothing was changed"},
        {{"create", "--force"}, "cannot create the Song table: " + notWritable},
        {{"import", "songs", In("songs.csv")}, "cannot open the Song table: "},
        {{"import", "songs", In("songs.csv"), "--bulk"}, "cannot open the Song table: "},
        {{"export", "songs", "-o", tables_ + "/out.csv"},
         "cannot write " + tables_ + "/out.csv: " + notWritable},
    };
    for (const auto& c : cases) {
        r = RunReadOnly(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(r.err.find("is not writable") != std::string::npos) << r.err;
    }
    ExpectUnchanged();
}

// An unfinished change needs writing to roll it back: a writable catalogue
// has it rolled back first, a read-only one is refused with the reason.
TEST_F(ReadOnlyCatalogue, AnUnfinishedChangeIsRolledBackOnlyWhereItCanBe) {
    LeaveUnfinishedChange();
    MakeReadOnly();
    ToolResult r = RunReadOnly({"check"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("cannot open the Song table: code 10185 (the journal holds an unfinished "
                         "change, which only an open for writing can roll back); "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("is not writable"), std::string::npos) << r.err;
    ExpectUnchanged();

    // Writable again: check rolls the change back, says so, and reads.
    PermissionsRestore();
    r = Run({"check"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("an unfinished change of the Song table was rolled back"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Size("SONG.DIA"), 1u);
    EXPECT_EQ(Run({"export", "songs"}).out.find("Lost"), std::string::npos);
}

// Rolling a change back writes the table's files only: in a directory that
// is read-only, with table files that can be written, check rolls it back as
// the program would and reads.
TEST_F(ReadOnlyCatalogue, AnUnfinishedChangeBesideWritableFilesIsRolledBack) {
    LeaveUnfinishedChange();
    const bool asOtherUser = geteuid() == 0;
    ::chmod(dir_.c_str(), 0755);
    for (const auto& e : fs::directory_iterator(tables_)) {
        ::chmod(e.path().c_str(), 0644);
        if (asOtherUser) {
            ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
        }
    }
    ::chmod(tables_.c_str(), asOtherUser ? 0755 : 0555);
    ToolLaunch launch;
    launch.asOtherUser = asOtherUser;
    ToolResult r = RunWith({"check"}, launch);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("an unfinished change of the Song table was rolled back"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Size("SONG.DIA"), 1u);
    EXPECT_EQ(RunWith({"export", "songs"}, launch).out.find("Lost"), std::string::npos);
}

// A full disk under the export: the old file stays, no temporary file is
// left. Needs a file system small enough to fill, mounted in a namespace of
// the test's own.
TEST_F(ReadOnlyCatalogue, AnExportOnAFullDiskKeepsTheOldFile) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    std::string csv = "name,artist,album\n";
    for (int i = 0; i < 3000; ++i) csv += "Song " + std::to_string(i) + ",Artist,Album\n";
    Write("many.csv", csv);
    ASSERT_EQ(Run({"import", "songs", In("many.csv"), "--bulk"}).exitCode, 0);
    const std::string small = dir_ + "/small";
    fs::create_directory(small);
    const std::string script = "mount -t tmpfs -o size=32k cadenzo-full '" + small +
                               "' || exit 99; printf old > '" + small + "/out.csv'; '" +
                               ToolPath() + "' --dir '" + tables_ + "' export songs -o '" + small +
                               "/out.csv' 2>&1; echo \"exit $?\"; echo \"[$(cat '" + small +
                               "/out.csv')]\"; ls -A '" + small + "'";
    Write("full.sh", script + "\n");
    std::FILE* pipe =
        ::popen(("unshare -m --propagation private sh '" + In("full.sh") + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string shown;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) shown.append(buffer, n);
    int status = ::pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 99)
        GTEST_SKIP() << "this machine refuses to mount a file system: " << shown;
    EXPECT_NE(shown.find("cannot write " + small + "/out.csv: No space left on device; " + small +
                         "/out.csv is left as it was"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("exit 1\n[old]\nout.csv\n"), std::string::npos) << shown;
}

}  // namespace
