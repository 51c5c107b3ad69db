// cadenzo-tool report: the program's report text from the command line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/tools/tool_run.h"

namespace {

namespace fs = std::filesystem;

// Runs the built tool's report command as a child process and compares exit code, standard output,
// standard error and written files with exact expectations. Each test gets its own temporary
// catalogue holding two songs and one album, removed again afterwards. Tests that only need the
// result go through Run, which waits for the child; the FIFO test starts and reaps it in separate
// steps so that it can send a signal in between. The export command is run as well where it should
// behave alike.
class ToolReport : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this must be a writable array; dir has to
        // be set before the first Run, which passes it on.
        char templ[] = "/tmp/cadenzo-tool-report-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ASSERT_EQ(Run({"create"}).exitCode, 0);
        Put("songs.csv",
            "name,artist,album\n"
            "Caf\xC3\xA9,Bj\xC3\xB6rk,Debut\n"
            "1999,Prince,1999\n");
        Put("albums.csv",
            "name,artist,label,release_date,category,media,comment1,comment2,comment3\n"
            "Debut,Bj\xC3\xB6rk,,1993,,,,,\n");
        ASSERT_EQ(Run({"import", "songs", (dir / "songs.csv").string(), "--bulk"}).exitCode, 0);
        ASSERT_EQ(Run({"import", "albums", (dir / "albums.csv").string(), "--bulk"}).exitCode, 0);
    }
    void TearDown() override { fs::remove_all(dir); }
    ToolResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--dir", dir.string()});
        // The captured output lands in run.out and run.err inside the catalogue directory, and the
        // next run truncates both; the returned result holds copies.
        return ToolRun(args, (dir / "run").string());
    }
    void Put(const std::string& name, const std::string& text) {
        // The temporary stream is closed at the end of the statement, so the text is on file
        // before the tool starts.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // Starts the tool with `args`, whose output is the FIFO `fifo`, sends it
    // SIGTERM once its handlers are in place, and checks that it stops.
    void FifoStopCheck(const std::vector<std::string>& args, const std::string& fifo) {
        const pid_t pid = ToolStart(args, (dir / "run").string());
        ASSERT_GT(pid, 0);
        // Once its handlers are in place (SIGTERM caught), the open follows.
        auto catches = [&] {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            // SigCgt is a hexadecimal mask in which signal n has bit n - 1: SIGTERM is 15, so bit
            // 14 (0x4000) is tested.
            for (std::string line; std::getline(status, line);)
                if (line.rfind("SigCgt:", 0) == 0)
                    return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
            return false;
        };
        for (int i = 0; i < 1000 && !catches(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A caught SIGTERM only shows that the handlers are set; the pause gives the tool time to
        // reach the blocking open.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(pid, SIGTERM);
        auto ended = [&] {
            siginfo_t info{};
            // WNOWAIT leaves the child unreaped, so ToolWait can still collect its status. With
            // WNOHANG waitid also returns 0 while the child runs, and then si_pid keeps its zero.
            return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == pid;
        };
        for (int i = 0; i < 500 && !ended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended()) {
            // Still waiting: a reader lets it go on, and the test fails below.
            std::ifstream reader(fifo);
            // The reader stays open until the block ends, so the tool has a read end while it is
            // waited for.
            ToolResult r = ToolWait(pid, (dir / "run").string());
            ADD_FAILURE() << "the stop was not seen in the open: " << r.exitCode << " " << r.err;
            return;
        }
        ToolResult r = ToolWait(pid, (dir / "run").string());
        EXPECT_EQ(r.exitCode, 128 + SIGTERM) << r.err;
        // ToolWait reports a child killed outright by SIGTERM as 143 too; this message is what
        // shows that the handler ran.
        EXPECT_EQ(r.err, "cadenzo-tool: stopped by SIGTERM\n");
    }
    fs::path dir;
};

TEST_F(ToolReport, SongsInUtf8OrAsStoredBytes) {
    const ToolResult utf8 = Run({"report", "songs"});
    EXPECT_EQ(utf8.exitCode, 0) << utf8.err;
    // Columns are 60, 60 and 50 characters wide, padded by character and not by byte: "Café" is 5
    // bytes in UTF-8 but still gets 56 spaces.
    const std::string cafe = "Caf\xC3\xA9" + std::string(56, ' ') + "Bj\xC3\xB6rk" +
                             std::string(55, ' ') + "Debut" + std::string(45, ' ') + "\r\n";
    EXPECT_EQ(utf8.out, "1999" + std::string(56, ' ') + "Prince" + std::string(54, ' ') + "1999" +
                            std::string(46, ' ') + "\r\n" + cafe);

    const ToolResult bytes = Run({"report", "songs", "--cp437", "-o", "-"});
    EXPECT_EQ(bytes.exitCode, 0) << bytes.err;
    EXPECT_NE(bytes.out.find("Caf\x82" + std::string(56, ' ') + "Bj\x94rk"), std::string::npos);
    // In code page 437 each character is one byte, so a line is 60 + 60 + 50 + 2 = 172 bytes.
    EXPECT_EQ(bytes.out.size(), 2u * 172u);
}

TEST_F(ToolReport, DetailIntoAFileAsTheProgramWritesIt) {
    Put("detail.rpt", "old");
    const ToolResult r = Run({"report", "detail", "--cp437", "-o", (dir / "detail.rpt").string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Reported 1 album to " + (dir / "detail.rpt").string() + ".\n");
    // Only the song whose album is Debut is listed. The comparison is byte for byte, including the
    // lone line feed near the end.
    EXPECT_EQ(FileText((dir / "detail.rpt").string()),
              "Album Name: Debut\r\n    Artist: Bj\x94rk\r\n\r\n   Released: 1993\r\n\r\n"
              "Songs on album\r\n\r\nCaf\x82\r\n\r\n\r\n\r\n\n\r\n");
}

TEST_F(ToolReport, EmptyTablesGiveAnEmptyReport) {
    ASSERT_EQ(Run({"create", "--force"}).exitCode, 0);
    const ToolResult r = Run({"report", "albums"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(ToolReport, TheCatalogueFilesAreRefusedAndFailuresReported) {
    const std::string before = FileText((dir / "ALBUM.DAT").string());
    // The file on disk is ALBUM.DAT; the lower-case spelling must be refused too, even where the
    // file system tells the two apart.
    ToolResult r = Run({"report", "albums", "-o", (dir / "album.dat").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("one of the catalogue's own files"), std::string::npos) << r.err;
    EXPECT_EQ(FileText((dir / "ALBUM.DAT").string()), before);
    // The export takes the same care.
    const std::string songsBefore = FileText((dir / "SONG.DAT").string());
    r = Run({"export", "songs", "-o", (dir / "Song.Dat").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("one of the catalogue's own files"), std::string::npos) << r.err;
    EXPECT_EQ(FileText((dir / "SONG.DAT").string()), songsBefore);

    // /dev/full opens normally and fails on writing, while the missing directory further down
    // already fails the open.
    r = Run({"report", "songs", "-o", "/dev/full"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write /dev/full"), std::string::npos) << r.err;

    r = Run({"report", "songs", "-o", (dir / "no" / "such.rpt").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
}

// A FIFO that no one reads holds a report or an export in its open; SIGTERM
// stops either.
TEST_F(ToolReport, ASignalStopsTheWaitForTheReaderOfAFifo) {
    for (const char* command : {"report", "export"}) {
        SCOPED_TRACE(command);
        const std::string fifo = (dir / (std::string(command) + ".fifo")).string();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // ToolStart passes the arguments on as they are, so --dir is given here, which Run would
        // have added.
        FifoStopCheck({"--dir", dir.string(), command, "songs", "-o", fifo}, fifo);
    }
}

TEST_F(ToolReport, BadCommandLines) {
    // The first element spells out its type because the list's element type cannot be deduced from
    // nested braces alone.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"report"},
                                                 {"report", "tracks"},
                                                 {"report", "songs", "albums"},
                                                 {"export", "songs", "--cp437"}}) {
        const ToolResult r = Run(args);
        // A wrong command line exits with 2, a command that fails in its work with 1.
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find("Try 'cadenzo-tool --help'"), std::string::npos);
    }
    const ToolResult help = Run({"report", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: cadenzo-tool report songs|albums|detail"), std::string::npos);
}

}  // namespace
