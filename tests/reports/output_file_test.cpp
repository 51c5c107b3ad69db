// Output files (report files, the tool's exports and reports): replaced whole
// when complete, never touched when anything fails (a full disk, a failed
// commit, close or rename), with no temporary file left behind; links
// followed to their targets; standard output and special files written
// directly, and a stop request that ends a write a reader holds up.
#include "reports/text/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

namespace {

namespace fs = std::filesystem;

const std::string oldText = "name,artist,album\r\nOld,Row,Here\r\n";

class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FileBytesWrite(Path(), std::vector<std::uint8_t>(oldText.begin(), oldText.end()));
        ::chmod(Path().c_str(), 0640);
    }
    std::string Path() const { return dir / "out.csv"; }
    std::string Text() const {
        auto bytes = FileBytes(Path());
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        return names;
    }
    // Enough rows to need several writes of the buffer.
    static std::string Rows() {
        std::string rows;
        for (int i = 0; i < 20000; ++i) rows += "Song " + std::to_string(i) + ",Artist,Album\r\n";
        return rows;
    }
    // The rows a thousand bytes at a time, as a command writes them.
    static bool WriteRows(OutputFile& out) {
        const std::string rows = Rows();
        for (size_t at = 0; at < rows.size(); at += 1000)
            if (!out.Write(std::string_view(rows).substr(at, 1000))) return false;
        return true;
    }
    TempDir dir;
};

TEST_F(OutputFileTest, ReplacesTheOldFileOnlyWhenComplete) {
    const std::string rows = Rows();
    {
        OutputFile out(Path(), "out.csv");
        ASSERT_TRUE(out.Open()) << out.Error();
        EXPECT_EQ(Names().size(), 2u) << "the temporary file sits beside the old one";
        EXPECT_TRUE(FileThere(out.TemporaryPath()));
        ASSERT_TRUE(WriteRows(out));
        EXPECT_TRUE(Text() == oldText) << "nothing changes before the commit";
        ASSERT_TRUE(out.Commit()) << out.Error();
    }
    EXPECT_TRUE(Text() == rows);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
    struct stat info;
    ASSERT_EQ(::stat(Path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the old file's permissions are kept";
}

TEST_F(OutputFileTest, AFailureAnywhereKeepsTheOldFileAndRemovesTheTemporary) {
    struct Case {
        FileCall call;
        int n, error;
        const char* text;
    } cases[] = {
        {FileCall::write, 1, ENOSPC, "cannot write out.csv: No space left on device"},
        {FileCall::write, 3, ENOSPC, "cannot write out.csv: No space left on device"},
        {FileCall::commit, 1, ENOSPC, "committing it to disk failed (No space left on device)"},
        {FileCall::close, 1, EIO, "closing it failed (Input/output error)"},
        {FileCall::rename, 1, EXDEV, "putting it in place failed (Invalid cross-device link)"},
        {FileCall::open, 1, EACCES, "the current directory is not writable (Permission denied)"},
    };
    for (const auto& c : cases) {
        FaultInjector faults;
        faults.FailCall(c.call, c.n, c.error);
        {
            OutputFile out(Path(), "out.csv");
            bool ok = out.Open() && WriteRows(out) && out.Commit();
            EXPECT_FALSE(ok);
            EXPECT_TRUE(faults.Fired()) << c.text;
            EXPECT_NE(out.Error().find(c.text), std::string::npos) << out.Error();
        }
        EXPECT_TRUE(Text() == oldText) << c.text;
        EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"}) << c.text;
    }
    // A short write on a full disk, too.
    FaultInjector faults;
    faults.ShortWrite(1, 10);
    faults.FailCall(FileCall::write, 2, ENOSPC);
    {
        OutputFile out(Path(), "out.csv");
        EXPECT_FALSE(out.Open() && WriteRows(out) && out.Commit());
    }
    EXPECT_TRUE(Text() == oldText);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
}

// Once renamed, the new file is in place; a directory that cannot be synced
// after that is reported as such, not as an old file kept.
TEST_F(OutputFileTest, ADirectorySyncThatFailsLeavesTheNewFileInPlace) {
    FaultInjector faults;
    faults.FailCall(FileCall::commit, 2, EIO);  // the first commits the data
    OutputFile out(Path(), "out.csv");
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(WriteRows(out));
    EXPECT_FALSE(out.Commit());
    EXPECT_TRUE(faults.Fired());
    EXPECT_TRUE(out.Replaced());
    EXPECT_NE(out.Error().find("in place, but syncing its directory failed"), std::string::npos)
        << out.Error();
    EXPECT_TRUE(Text() == Rows());
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
}

TEST_F(OutputFileTest, AbandonedBeforeTheCommitLeavesNoTrace) {
    {
        OutputFile out(Path(), "out.csv");
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(WriteRows(out));
    }  // a stop request: the command returns without Commit
    EXPECT_TRUE(Text() == oldText);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});
    {
        OutputFile out(Path(), "out.csv");
        ASSERT_TRUE(out.Open());
        ASSERT_TRUE(WriteRows(out));
        out.Discard();  // a report that could not read its table
        EXPECT_FALSE(out.Commit());
    }
    EXPECT_TRUE(Text() == oldText);
    EXPECT_EQ(Names(), std::vector<std::string>{"out.csv"});

    // A new file appears only at the commit.
    {
        OutputFile fresh(dir / "new.csv", "new.csv");
        ASSERT_TRUE(fresh.Open());
        ASSERT_TRUE(fresh.Write("a\r\n"));
        EXPECT_FALSE(FileThere(dir / "new.csv"));
        ASSERT_TRUE(fresh.Commit());
    }
    EXPECT_EQ(FileBytes(dir / "new.csv"), (std::vector<std::uint8_t>{'a', '\r', '\n'}));
}

// The name is kept as given, letter case and all; a link is followed to its
// target, also to one that does not exist yet, and stays a link.
TEST_F(OutputFileTest, TheNameIsKeptAsGivenAndALinkIsReplacedAtItsTarget) {
    auto write = [](const std::string& path, const std::string& text) {
        OutputFile out(path);
        return out.Open() && out.Write(text) && out.Commit();
    };
    auto text = [](const std::string& path) {
        auto bytes = FileBytes(path);
        return std::string(bytes.begin(), bytes.end());
    };
    FileBytesWrite(dir / "REPORT.RPT", {'u', 'p'});
    ASSERT_TRUE(write(dir / "report.rpt", "lower"));
    EXPECT_EQ(text(dir / "REPORT.RPT"), "up");
    EXPECT_EQ(text(dir / "report.rpt"), "lower");

    fs::create_symlink(dir / "REPORT.RPT", dir / "link.rpt");
    ASSERT_TRUE(write(dir / "link.rpt", "through the link"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.rpt"));
    EXPECT_EQ(text(dir / "REPORT.RPT"), "through the link");

    // Two links, relative, to a name that does not exist yet.
    fs::create_directory(dir / "sub");
    fs::create_symlink("sub/next.rpt", dir / "first.rpt");
    fs::create_symlink("LATER.RPT", dir / "sub/next.rpt");
    ASSERT_TRUE(write(dir / "first.rpt", "made"));
    EXPECT_TRUE(fs::is_symlink(dir / "first.rpt"));
    EXPECT_TRUE(fs::is_symlink(dir / "sub/next.rpt"));
    EXPECT_EQ(text(dir / "sub/LATER.RPT"), "made");
}

TEST_F(OutputFileTest, RefusalsAndFailuresAreReportedAndChangeNothing) {
    {
        OutputFile out(dir / "missing/x.rpt");
        EXPECT_FALSE(out.Open());
        EXPECT_EQ(out.ErrorNumber(), ENOENT);
    }
    if (geteuid() != 0) {  // root may write anything
        ::chmod(Path().c_str(), 0440);
        OutputFile out(Path(), "out.csv");
        EXPECT_FALSE(out.Open());
        EXPECT_NE(out.Error().find("the file is not writable"), std::string::npos) << out.Error();
        EXPECT_TRUE(Text() == oldText);
        ::chmod(Path().c_str(), 0640);
    }
    // The catalogue's own files, by name and through a link to one not yet made.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    FileBytesWrite("SONG.DAT", {'t'});
    fs::create_symlink("ALBUM.IX", "albums.rpt");
    for (const char* name : {"song.dat", "albums.rpt"}) {
        OutputFile out(name);
        EXPECT_FALSE(out.Open()) << name;
        EXPECT_NE(out.Error().find("catalogue's own files"), std::string::npos) << out.Error();
    }
    EXPECT_EQ(FileBytes("SONG.DAT"), std::vector<std::uint8_t>{'t'});
    EXPECT_FALSE(FileThere("ALBUM.IX"));
    fs::current_path(previous);

    // A device is written in place; a full one fails.
    OutputFile full("/dev/full");
    ASSERT_TRUE(full.Open()) << full.Error();
    EXPECT_TRUE(full.IsDirect());
    full.Write(std::string(100000, 'x'));
    EXPECT_FALSE(full.Commit());
    EXPECT_EQ(full.ErrorNumber(), ENOSPC);
}

// What cannot be replaced is written in place: a device, standard output.
TEST_F(OutputFileTest, SpecialFilesAreWrittenDirectly) {
    OutputFile null("/dev/null");
    ASSERT_TRUE(null.Open()) << null.Error();
    EXPECT_TRUE(null.Write(Rows()));
    EXPECT_TRUE(null.Commit()) << null.Error();
    EXPECT_TRUE(fs::exists("/dev/null"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    OutputFile standard("-");
    EXPECT_TRUE(standard.IsStandardOutput());
    EXPECT_EQ(standard.ShownName(), "standard output");
}

std::atomic<bool> stopAsked{false};

// A reader that takes nothing: the one signal of a stop request comes while
// a write has moved part of its bytes, so the write returns short instead of
// failing; the stop is seen all the same and the write ends.
TEST(ReportFileStop, AStopEndsAWriteThatAReaderHoldsUpAfterPartOfItWent) {
    struct sigaction quiet {
    }, previousUsr1{}, ignore{}, previousPipe{};
    quiet.sa_handler = [](int) {};  // no SA_RESTART: the write returns
    sigaction(SIGUSR1, &quiet, &previousUsr1);
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previousPipe);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    stopAsked = false;
    std::atomic<bool> finished{false};
    const pthread_t writer = pthread_self();
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stopAsked = true;
        pthread_kill(writer, SIGUSR1);
        // A write that missed the stop is ended by the reader going.
        for (int i = 0; i < 300 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(fds[0]);
    });
    ReportFile file;
    file.Attach(fds[1]);
    file.InterruptionCheckSet([] { return stopAsked.load(); });
    const bool written = file.Write(std::string(256 * 1024, 'x'));
    finished = true;
    asker.join();
    close(fds[1]);
    sigaction(SIGUSR1, &previousUsr1, nullptr);
    sigaction(SIGPIPE, &previousPipe, nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(file.Error(), EINTR) << "stopped, not ended by the reader going";
}

// A FIFO that no one reads: opening it waits for a reader, and a stop
// request ends that wait.
TEST(ReportFileStop, AStopEndsTheWaitForTheReaderOfAFifo) {
    struct sigaction quiet {
    }, previous{};
    quiet.sa_handler = [](int) {};  // no SA_RESTART: the open returns
    sigaction(SIGUSR1, &quiet, &previous);
    TempDir dir;
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    stopAsked = false;
    std::atomic<bool> finished{false};
    const pthread_t opener = pthread_self();
    std::thread asker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stopAsked = true;
        pthread_kill(opener, SIGUSR1);
        // An open that missed the stop is ended by a reader coming.
        for (int i = 0; i < 300 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!finished) {
            const int reader = open(fifo.c_str(), O_RDONLY);
            while (!finished) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(reader);
        }
    });
    OutputFile out(fifo);
    out.InterruptionCheckSet([] { return stopAsked.load(); });
    const bool opened = out.Open();
    finished = true;
    asker.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(out.ErrorNumber(), EINTR) << out.Error();
}

}  // namespace
