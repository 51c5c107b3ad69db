// The real program in a real terminal (tmux, 80 by 25) in a fresh catalogue
// directory: the configuration notice and the "Warning" dialog on a first
// start, Cancel leaving no table behind, OK creating the four table files,
// F10 ending with exit status 0, a later start without any dialog, the
// rebuild offered and carried out when an index file has gone, the shell,
// the help file found beside the program, the shutdown on SIGTERM and
// SIGHUP, a start without a terminal, and the command line (--help,
// --version, a bad argument, the catalogue directory).
//
// Every wait is on screen content with a generous time-out, since the tests
// may share a small machine with many others; a failing test leaves no
// program behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/program_test.h"

namespace {

namespace fs = std::filesystem;

// Time-outs for what must happen (long, for a loaded machine) and for what
// must not (short: a wrong screen would show at once).
constexpr int kWait = e2e::kWaitMs;
constexpr int kAbsent = 500;

using e2e::BinDir;

// The processes whose working directory is `dir`: the program under test
// and the shell tmux started it from.
std::vector<pid_t> ProcessesIn(const fs::path& dir) {
    std::vector<pid_t> found;
    std::error_code ec;
    const fs::path target = fs::canonical(dir, ec);
    if (ec) return found;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path cwd = fs::read_symlink(entry.path() / "cwd", linkError);
        if (!linkError && cwd == target) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

class AppStartup : public e2e::ProgramTest {
  protected:
    AppStartup() : ProgramTest("app") {}
    void TearDown() override {
        SessionEnd(kWait / 3);  // ends the tmux server: a program still running gets SIGHUP
        ProcessesReap();
        ProgramTest::TearDown();
    }

    // Waits for what still runs in the catalogue directory to end after the
    // hang-up, and kills what does not.
    void ProcessesReap() const {
        if (dir.empty()) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait / 3);
        while (!ProcessesIn(dir).empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (pid_t pid : ProcessesIn(dir)) kill(pid, SIGKILL);
    }

    void Start(std::vector<std::pair<std::string, std::string>> environment = {}) {
        e2e::TmuxSession::Options options;
        options.environment = std::move(environment);
        ASSERT_NO_FATAL_FAILURE(Launch(options));
        ASSERT_TRUE(session->WaitFor("Cadenzo version 2.0", kWait)) << session->ScreenText();
    }
    // A first start in the empty directory: the notice, then OK in the
    // "Warning" dialog; the desktop is shown afterwards.
    void StartCreatingTables(std::vector<std::pair<std::string, std::string>> environment = {}) {
        ASSERT_NO_FATAL_FAILURE(Start(std::move(environment)));
        ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
        ASSERT_NO_FATAL_FAILURE(TablesCreateAnswer());
        ASSERT_TRUE(session->WaitFor("F10 Exit", kWait));
    }
    void EndsWithStatusZero() { EndsWithStatus(0); }
    std::uintmax_t Size(const char* name) const {
        std::error_code ec;
        auto n = fs::file_size(dir / name, ec);
        return ec ? 0 : n;
    }
};

TEST_F(AppStartup, FirstStartsCancelThenCreateThenNoDialog) {
    // First start: the configuration notice, then the "Warning" dialog.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(session->WaitFor("Error Opening Configuration File", kWait))
        << session->ScreenText();
    EXPECT_TRUE(session->WaitFor("Creating New Configuration File", kWait));
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Databases not found!", kWait)) << session->ScreenText();
    EXPECT_TRUE(session->WaitFor("Create New Databases?", kWait));
    EXPECT_EQ(session->Row(0).find("Cadenzo version 2.0"), 30u) << session->Row(0);
    // Enter presses Cancel, the default: the program ends and creates nothing.
    session->Keys({"Enter"});
    EndsWithStatusZero();
    for (const char* name : {"SONG.DAT", "SONG.IX", "ALBUM.DAT", "ALBUM.IX"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_EQ(Size("CADENZO.CFG"), 189u);

    // Second start: the settings are there (the Warning dialog comes first,
    // which the configuration box would have held back); OK creates the
    // tables.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(session->WaitFor("Databases not found!", kWait)) << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Error Opening Configuration File", kAbsent));
    ASSERT_NO_FATAL_FAILURE(TablesCreateAnswer());
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWait));
    EXPECT_EQ(Size("SONG.DAT"), 157u);
    EXPECT_EQ(Size("SONG.IX"), 14092u);
    EXPECT_EQ(Size("ALBUM.DAT"), 282u);
    EXPECT_EQ(Size("ALBUM.IX"), 10428u);
    session->Keys({"F10"});
    EndsWithStatusZero();

    // Third start: straight to the desktop.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWait));
    EXPECT_FALSE(session->WaitFor("Warning", kAbsent)) << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Error", 100));
    session->Keys({"F10"});
    EndsWithStatusZero();
}

TEST_F(AppStartup, ADeletedSongIndexIsRebuiltAfterTheConfirmation) {
    ASSERT_NO_FATAL_FAILURE(StartCreatingTables());
    session->Keys({"F10"});
    EndsWithStatusZero();

    fs::remove(dir / "SONG.IX");
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(session->WaitFor("Rebuild Song and Album Databases?", kWait))
        << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Databases not found!", 100));
    ASSERT_NO_FATAL_FAILURE(RebuildAccept());
    EXPECT_EQ(Size("SONG.IX"), 14092u);
    EXPECT_FALSE(fs::exists(dir / "SONG.SAV"));
    session->Keys({"F10"});
    EndsWithStatusZero();
}

// The shell command: the message in front of the shell's prompt on one line,
// the tables left open meanwhile, and the desktop back after "exit".
TEST_F(AppStartup, TheDosShellShowsItsMessageBeforeThePromptAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(
        StartCreatingTables({{"COMSPEC", "/bin/sh"}, {"PS1", "cdz-prompt> "}, {"ENV", ""}}));
    session->Keys({"M-p"});
    ASSERT_TRUE(session->WaitFor("Dos Shell", kWait)) << session->ScreenText();
    session->Keys({"d"});
    ASSERT_TRUE(session->WaitFor("Type EXIT to return to Cadenzo.cdz-prompt>", kWait))
        << session->ScreenText();
    EXPECT_TRUE(fs::exists(dir / "SONG.DAT"));
    session->Type("exit");
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitFor("Cadenzo version 2.0", kWait)) << session->ScreenText();
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWait));
    EXPECT_FALSE(session->WaitFor("cdz-prompt", 200));
    session->Keys({"F10"});
    EndsWithStatusZero();
}

// The catalogue directory holds no help file: F1 finds the one the build put
// beside the program and shows the general topic of the real help text.
TEST_F(AppStartup, F1ShowsTheHelpFileBesideTheProgram) {
    ASSERT_TRUE(fs::exists(fs::path(BinDir()) / "CDZHELP.HLP"));
    ASSERT_NO_FATAL_FAILURE(StartCreatingTables());
    ASSERT_FALSE(fs::exists(dir / "CDZHELP.HLP"));
    session->Keys({"F1"});
    ASSERT_TRUE(session->WaitFor("Cadenzo keeps a catalogue", kWait)) << session->ScreenText();
    EXPECT_FALSE(session->WaitFor("Error Opening Help File", 100));
    session->Keys({"Escape"});
    ASSERT_TRUE(session->WaitGone("Cadenzo keeps a catalogue", kWait)) << session->ScreenText();
    session->Keys({"F10"});
    EndsWithStatusZero();
}

// SIGTERM (a shutdown) and SIGHUP (the terminal window closed) while a
// window is open lead to the normal shutdown: exit status 0, the terminal
// restored, and a next start that goes straight to the desktop.
TEST_F(AppStartup, TerminationSignalsShutTheProgramDownNormally) {
    ASSERT_NO_FATAL_FAILURE(StartCreatingTables());
    session->Keys({"F10"});
    EndsWithStatusZero();
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(session->WaitFor("F10 Exit", kWait));
        session->Keys({"F2"});
        ASSERT_TRUE(session->WaitFor("Song Entry", kWait)) << session->ScreenText();
        pid_t program = 0;
        for (pid_t pid : ProcessesIn(dir)) {
            std::error_code ec;
            const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
            if (!ec && exe.filename() == "cadenzo") program = pid;
        }
        ASSERT_NE(program, 0);
        ASSERT_EQ(kill(program, signal), 0);
        EndsWithStatusZero();
        // The terminal is given back: the program's screen is gone, where a
        // program killed outright would leave it standing.
        EXPECT_TRUE(session->WaitGone("F10 Exit", kWait)) << session->ScreenText();

        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(session->WaitFor("F10 Exit", kWait));
        EXPECT_FALSE(session->WaitFor("Rebuild Song and Album Databases?", kAbsent))
            << session->ScreenText();
        session->Keys({"F10"});
        EndsWithStatusZero();
    }
}

// What a run without a terminal gave: exit status, standard output and
// standard error.
struct PlainRun {
    int status = -1;
    std::string out, err;
};

// Runs the program with `arguments` in `dir`, standard input from /dev/null
// and both outputs to files, as a script or a pipe would.
PlainRun RunWithoutTerminal(const fs::path& dir, const std::vector<std::string>& arguments) {
    const std::string base = (fs::temp_directory_path() / dir.filename()).string();
    const std::string outFile = base + ".out", errFile = base + ".err";
    const std::string program = BinDir() + "/cadenzo";
    std::vector<const char*> argv{program.c_str()};
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    PlainRun run;
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(120);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(program.c_str(), const_cast<char* const*>(argv.data()));
        _exit(121);
    }
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the program did not end";
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    auto slurp = [](const std::string& path) {
        std::ifstream in(path);
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    std::error_code ignored;
    fs::remove(outFile, ignored);
    fs::remove(errFile, ignored);
    return run;
}

class AppWithoutTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cadenzo-e2e-app-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path dir;
};

// Started with its input and output not a terminal, the program says why it
// cannot run and touches no file in its directory, nor the directory it is
// given.
TEST_F(AppWithoutTerminal, SaysSoAndLeavesTheDirectoryAlone) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"catalogue"}}) {
        PlainRun run = RunWithoutTerminal(dir, args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("cadenzo: the program needs a terminal"), std::string::npos)
            << run.err;
        EXPECT_TRUE(fs::is_empty(dir)) << "no settings file, no tables, no directory";
    }
}

// --help and --version print on standard output and exit 0 without a
// terminal; a bad command line is a usage message on standard error and
// exit status 2. None of them touches a file.
TEST_F(AppWithoutTerminal, HelpVersionAndABadCommandLine) {
    PlainRun help = RunWithoutTerminal(dir, {"--help"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind("Usage: cadenzo [DIR]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_EQ(help.err, "");

    PlainRun version = RunWithoutTerminal(dir, {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "cadenzo 2.0\n");

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, std::vector<std::string>{"one", "two"}}) {
        PlainRun bad = RunWithoutTerminal(dir, args);
        EXPECT_EQ(bad.status, 2) << bad.err;
        EXPECT_EQ(bad.out, "");
        EXPECT_EQ(bad.err.rfind("cadenzo: ", 0), 0u) << bad.err;
        EXPECT_NE(bad.err.find("Try 'cadenzo --help'."), std::string::npos) << bad.err;
    }
    EXPECT_TRUE(fs::is_empty(dir));
}

// `cadenzo DIR` works in DIR, creating it (with its parents) when it is
// missing, wherever the program was started.
TEST_F(AppStartup, TheDirectoryGivenIsCreatedAndHoldsTheCatalogue) {
    const fs::path catalogue = dir / "music" / "catalogue";
    ASSERT_NO_FATAL_FAILURE(Launch({}, {e2e::BinPath("cadenzo"), "music/catalogue"}));
    ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    ASSERT_NO_FATAL_FAILURE(TablesCreateAnswer());
    session->Keys({"F10"});
    EndsWithStatusZero();
    for (const char* name : {"CADENZO.CFG", "SONG.DAT", "SONG.IX", "ALBUM.DAT", "ALBUM.IX"}) {
        EXPECT_TRUE(fs::exists(catalogue / name)) << name;
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

}  // namespace
