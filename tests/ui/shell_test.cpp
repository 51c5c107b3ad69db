/*
 * Checks how the interface leaves for a command shell and comes back: the environment names the
 * program, the terminal is suspended, a message goes to standard output, the shell runs and the
 * screen is repainted. The fixture keeps a scratch directory in which a generated script leaves a
 * file as proof that it ran. EnvSet points COMSPEC at that script or at a name that cannot be
 * started, and StdoutOf diverts standard output to a file. Both change state of the whole process,
 * so they put back what they found.
 */
#include "ui/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/shell/command_shell.h"
#include "tests/ui/support/ui_harness.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for the time of a test.
class EnvSet {
  public:
    EnvSet(const char* name, const char* value) : name_(name) {
        // The old value is copied because setenv may invalidate the pointer from getenv. had_
        // tells a variable that was unset from one that was empty, so the destructor can restore
        // either. A null value clears the variable.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvSet() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cadenzo_shell_" + std::to_string(::getpid()));
        // Tests in one process share this path, so leftovers are removed first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A shell script that records its argument count and whether the
    // terminal was handed back when it ran.
    std::string Script() {
        fs::path script = dir_ / "shell.sh";
        // The temporary stream closes at the end of the statement. The script must be complete and
        // closed before it is run, and it needs the execute permission set next.
        std::ofstream(script) << "#!/bin/sh\necho \"$#\" > '" << (dir_ / "ran").string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }

    // Runs f with standard output going to a file; returns what was written.
    template <class F>
    std::string StdoutOf(F f) {
        // Text already buffered would otherwise end up in the file. Likewise, f has to flush what
        // it prints itself, since nothing is flushed before the descriptor is restored.
        fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        const std::string out = (dir_ / "stdout").string();
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        f();
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        return Read(out);
    }

    fs::path dir_;
};

TEST_F(ShellTest, ProgramComesFromComspecThenShellThenBinSh) {
    struct Case {
        const char* comspec;
        const char* shell;
        const char* expected;
    } cases[] = {{"/bin/dash", "/bin/bash", "/bin/dash"},
                 {nullptr, "/bin/bash", "/bin/bash"},
                 {"", "/bin/bash", "/bin/bash"},
                 {nullptr, nullptr, "/bin/sh"}};
    for (const Case& c : cases) {
        // Both settings are undone at the end of each pass, so no case sees the values of the one
        // before.
        EnvSet comspec("COMSPEC", c.comspec);
        EnvSet shell("SHELL", c.shell);
        EXPECT_EQ(platform::ShellProgram(), c.expected);
    }
}

TEST_F(ShellTest, HandsTheTerminalBackWritesTheMessageRunsAndRedraws) {
    uitest::UiHarness ui;
    ui.Pump();
    const std::string before = ui.Screen();
    const int repaints = ui.terminal.RepaintCount();
    EnvSet comspec("COMSPEC", Script().c_str());
    const std::string message = "\x1b[33;5;1mType EXIT to return to Cadenzo.\x1b[0m";
    bool started = false;
    const std::string written = StdoutOf([&] { started = DosShellRun(*ui.app, message); });
    EXPECT_TRUE(started);
    EXPECT_EQ(written, message);           // as it stands, no line end
    EXPECT_EQ(Read(dir_ / "ran"), "0\n");  // run with no arguments
    EXPECT_EQ(ui.terminal.SuspendCount(), 1);
    EXPECT_FALSE(ui.terminal.Suspended());
    EXPECT_GT(ui.terminal.RepaintCount(), repaints);
    EXPECT_EQ(ui.Screen(), before);
}

TEST_F(ShellTest, AShellThatCannotStartReturnsAtOnce) {
    uitest::UiHarness ui;
    ui.Pump();
    EnvSet comspec("COMSPEC", (dir_ / "no-such-shell").string().c_str());
    // Starts as true so that the false below must come from DosShellRun.
    bool started = true;
    StdoutOf([&] { started = DosShellRun(*ui.app, "msg"); });
    EXPECT_FALSE(started);
    EXPECT_FALSE(ui.terminal.Suspended());
    EXPECT_NE(ui.Row(24).find("Exit"), std::string::npos);
}

TEST_F(ShellTest, TheNameIsAProgramNotACommandLine) {
    // Taken as one name, this matches no file, so the start fails. If the text were split or
    // parsed as a command, the script would leave "ran" or touch would create "injected".
    EnvSet comspec("COMSPEC", (Script() + " extra; touch " + (dir_ / "injected").string()).c_str());
    EXPECT_FALSE(platform::ShellRun(platform::ShellProgram()));
    EXPECT_FALSE(fs::exists(dir_ / "injected"));
    EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

}  // namespace
}  // namespace ui
