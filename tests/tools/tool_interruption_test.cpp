// cadenzo-tool stopped by real signals and closed pipes: the import, export
// and rebuild stop between two rows, close the tables cleanly, say how far
// they got and exit non-zero; the tables stay sound.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "tests/tools/tool_fixture.h"

namespace {

namespace fs = std::filesystem;
using Interruption = ToolFixture;

std::string ManySongs(int rows) {
    std::string csv = "name,artist,album\n";
    for (int i = 0; i < rows; ++i)
        csv += "Song " + std::to_string(i) + ",Artist " + std::to_string(i % 7) + ",Album " +
               std::to_string(i % 13) + "\n";
    return csv;
}

// Waits until the data file holds `records` records (or the child ended);
// true while the child still runs.
bool WaitForRecords(const std::string& dataFile, int records, pid_t pid) {
    const std::uintmax_t target = 157u * std::uintmax_t(1 + records);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        std::uintmax_t size = fs::file_size(dataFile, error);
        if (!error && size >= target) return waitpid(pid, nullptr, WNOHANG) == 0;
        if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// "Stored N songs" of a summary.
long StoredCount(const std::string& text) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("Stored (\\d+) songs?"))) return -1;
    return std::stol(m[1]);
}

long ExportedRows(const ToolResult& r) {
    return long(std::count(r.out.begin(), r.out.end(), '\n')) - 1;  // less the header
}

class SignalledImport : public ToolFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SignalledImport, EverySignalStopsItBetweenTwoRows) {
    const bool bulk = GetParam();
    // Enough rows that the import is still running when the signal comes.
    Write("songs.csv", ManySongs(bulk ? 60000 : 2000));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        ASSERT_EQ(Run({"create", "--force"}).exitCode, 0);
        std::vector<std::string> args = {"--dir", tables_, "import", "songs", In("songs.csv")};
        if (bulk) args.push_back("--bulk");
        pid_t pid = ToolStart(args, dir_ + "/import");
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitForRecords(tables_ + "/SONG.DAT", 25, pid))
            << "the import ended before it was stopped";
        kill(pid, signal);
        ToolResult stopped = ToolWait(pid, dir_ + "/import");
        EXPECT_EQ(stopped.exitCode, 128 + signal) << stopped.err;
        EXPECT_NE(stopped.err.find("stopped by SIG"), std::string::npos) << stopped.err;
        EXPECT_NE(stopped.err.find(" after line "), std::string::npos) << stopped.err;
        long stored = StoredCount(stopped.out);
        EXPECT_GE(stored, 25) << stopped.out;

        // Sound, with exactly the songs it said it stored.
        ToolResult check = Run({"check"});
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("Song table: sound"), std::string::npos) << check.out;
        ToolResult exported = Run({"export", "songs"});
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(ExportedRows(exported), stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Import, SignalledImport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "bulk" : "journaled"; });

// Waiting for more input is between two rows too: the rows read are kept,
// and the row cut short by the signal is not stored.
TEST_F(Interruption, AStopWhileWaitingForInputKeepsTheWholeRows) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    ToolLaunch launch;
    launch.input = pipeFds[0];
    pid_t pid = ToolStartWith({"--dir", tables_, "import", "songs", "-", "--bulk"},
                              dir_ + "/import", launch);
    close(pipeFds[0]);
    const std::string sent = "name,artist,album\nFirst,A,B\nSecond,C,D\nHalf,a r";
    ASSERT_EQ(write(pipeFds[1], sent.data(), sent.size()), ssize_t(sent.size()));
    ASSERT_TRUE(WaitForRecords(tables_ + "/SONG.DAT", 2, pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // now waiting in read
    kill(pid, SIGINT);
    ToolResult stopped = ToolWait(pid, dir_ + "/import");
    close(pipeFds[1]);
    EXPECT_EQ(stopped.exitCode, 130) << stopped.err;
    EXPECT_NE(
        stopped.err.find("stopped by SIGINT after line 3 of standard input: 2 songs stored, 0 rows "
                         "refused; the table is closed complete with them"),
        std::string::npos)
        << stopped.err;
    EXPECT_EQ(Run({"check"}).exitCode, 0);
    EXPECT_EQ(Run({"export", "songs"}).out, "name,artist,album\r\nFirst,A,B\r\nSecond,C,D\r\n");
}

// `export | head -1`: the reader goes away; the export says so and fails.
TEST_F(Interruption, AClosedPipeEndsAnExport) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("many.csv", ManySongs(3000));
    ASSERT_EQ(Run({"import", "songs", In("many.csv"), "--bulk"}).exitCode, 0);
    // '-o -' is standard output too, and named so.
    for (const auto& args : std::vector<std::vector<std::string>>{{"export", "songs"},
                                                                  {"export", "songs", "-o", "-"}}) {
        int pipeFds[2];
        ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        close(pipeFds[0]);  // the reader has gone before the first row
        ToolLaunch launch;
        launch.output = pipeFds[1];
        ToolResult r = RunWith(args, launch);
        close(pipeFds[1]);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write standard output: Broken pipe; the export stopped after"),
                  std::string::npos)
            << args.size() << ": " << r.err;
    }
}

// `report -o - | head -1` names standard output as the export does.
TEST_F(Interruption, AClosedPipeEndsAReportToStandardOutput) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("many.csv", ManySongs(3000));
    ASSERT_EQ(Run({"import", "songs", In("many.csv"), "--bulk"}).exitCode, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    close(pipeFds[0]);
    ToolLaunch launch;
    launch.output = pipeFds[1];
    ToolResult r = RunWith({"report", "songs", "-o", "-"}, launch);
    close(pipeFds[1]);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err.rfind("cadenzo-tool: cannot write standard output: Broken pipe", 0), 0u)
        << r.err;
}

// A signal in the middle of `export -o FILE` or `report -o FILE`: the
// command stops, FILE keeps its old content and the temporary file beside
// it is gone. The signal is sent once the temporary file exists, while the
// rows are being written.
TEST_F(Interruption, ASignalStopsAWriteToAFileAndTheOldFileStays) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("many.csv", ManySongs(6000));
    ASSERT_EQ(Run({"import", "songs", In("many.csv"), "--bulk"}).exitCode, 0);
    fs::create_directory(In("out"));
    auto temporaries = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(In("out")))
            n += entry.path().filename().string().rfind(".songs.txt.", 0) == 0;
        return n;
    };
    for (const char* command : {"export", "report"}) {
        SCOPED_TRACE(command);
        Write("out/songs.txt", "old\n");
        pid_t pid = ToolStart({"--dir", tables_, command, "songs", "-o", In("out/songs.txt")},
                              dir_ + "/write");
        ASSERT_GT(pid, 0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (temporaries() == 0 && waitpid(pid, nullptr, WNOHANG) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        kill(pid, SIGINT);
        ToolResult r = ToolWait(pid, dir_ + "/write");
        ASSERT_EQ(r.exitCode, 130) << "it ended before it was stopped: " << r.out << r.err;
        EXPECT_EQ(r.err.rfind("cadenzo-tool: stopped by SIGINT", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("; " + In("out/songs.txt") + " is left as it was\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(FileText(In("out/songs.txt")), "old\n");
        EXPECT_EQ(temporaries(), 0);
    }
}

// `import --bulk ... 2>&1 | head -1`: the messages of refused rows meet a
// closed pipe; the import stops between two rows and writes what it stored,
// so the table needs no rebuild.
TEST_F(Interruption, AClosedPipeStopsABulkImportWithTheTableSound) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    std::string csv = "name,artist,album\n";
    for (int i = 0; i < 20000; ++i)
        csv += (i % 2 == 0 ? "Song " + std::to_string(i) : std::string("Song 0")) + ",A,B\n";
    Write("repeats.csv", csv);
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    ToolLaunch launch;
    launch.output = launch.error = pipeFds[1];
    pid_t pid = ToolStartWith({"--dir", tables_, "import", "songs", In("repeats.csv"), "--bulk"},
                              dir_ + "/import", launch);
    close(pipeFds[1]);
    char c = 0;
    std::string firstLine;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') firstLine += c;
    close(pipeFds[0]);  // head -1 has its line
    EXPECT_NE(firstLine.find("line 3: refused"), std::string::npos) << firstLine;
    ToolResult r = ToolWait(pid, dir_ + "/import");
    EXPECT_EQ(r.exitCode, 1);
    ToolResult check = Run({"check"});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    ToolResult exported = Run({"export", "songs"});
    EXPECT_GE(ExportedRows(exported), 1);
    EXPECT_LT(ExportedRows(exported), 10000) << "the import went on after the pipe closed";
}

// A rebuild stops before the next table: the one it was building is
// finished, the other is left as it was.
TEST_F(Interruption, ASignalStopsARebuildBeforeTheNextTable) {
    ASSERT_EQ(Run({"create"}).exitCode, 0);
    Write("many.csv", ManySongs(2000));
    ASSERT_EQ(Run({"import", "songs", In("many.csv"), "--bulk"}).exitCode, 0);
    Write("albums.csv", "name,artist\nWall,Pink Floyd\n");
    ASSERT_EQ(Run({"import", "albums", In("albums.csv")}).exitCode, 0);
    auto albumBefore = FileText(tables_ + "/ALBUM.DAT");
    pid_t pid = ToolStart({"--dir", tables_, "rebuild"}, dir_ + "/rebuild");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(tables_ + "/SONG.SAV") && waitpid(pid, nullptr, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(fs::exists(tables_ + "/SONG.SAV")) << "the rebuild ended before it was stopped";
    kill(pid, SIGTERM);
    ToolResult r = ToolWait(pid, dir_ + "/rebuild");
    EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.out << r.err;
    EXPECT_NE(r.err.find("stopped by SIGTERM before the Album table was rebuilt"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(tables_ + "/SONG.SAV"));
    EXPECT_EQ(FileText(tables_ + "/ALBUM.DAT"), albumBefore);
    EXPECT_EQ(Run({"check"}).exitCode, 0);
    EXPECT_EQ(ExportedRows(Run({"export", "songs"})), 2000);
}

}  // namespace
