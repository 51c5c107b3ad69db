// The printer devices: the four names, their redirection to a file or a
// command, a closed pipe that fails a write without a signal, and a stop
// that ends a write and a command which take nothing more.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/printer/printer_device.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own and an environment without redirections. The
// variables belong to the whole process, so they are cleared before and after: a value from the
// caller's shell or an earlier test would change where a name leads.
class PrinterDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* v : variables) unsetenv(v);
        std::string pattern = (fs::temp_directory_path() / "cadenzo-printer-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable buffer, and the
        // pattern holds the real name only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        for (const char* v : variables) unsetenv(v);
        fs::remove_all(dir);
    }
    // Binary mode keeps the \r\n pairs comparable byte for byte. A file that cannot be opened
    // reads as empty text.
    std::string Text(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A short count fails just as -1 does.
    bool WriteAll(PrinterDevice& device, const std::string& text) {
        return device.Write(text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

    static constexpr const char* variables[] = {"CADENZO_LPT1", "CADENZO_LPT2", "CADENZO_COM1",
                                                "CADENZO_COM2"};
    fs::path dir;
};

TEST_F(PrinterDeviceTest, TheFourNamesLeadToTheirDevicesOrWhereTheEnvironmentSays) {
    struct Case {
        const char* name;
        const char* path;
    } cases[] = {
        {"LPT1", "/dev/lp0"}, {"lpt2", "/dev/lp1"}, {"COM1", "/dev/ttyS0"}, {"Com2", "/dev/ttyS1"}};
    for (const Case& c : cases) {
        auto target = PrinterTargetOf(c.name);
        ASSERT_TRUE(target) << c.name;
        EXPECT_EQ(target->kind, PrinterTarget::Kind::device);
        EXPECT_EQ(target->where, c.path);
    }
    EXPECT_FALSE(PrinterTargetOf("LPT3"));
    EXPECT_FALSE(PrinterTargetOf("../x"));
    EXPECT_FALSE(PrinterTargetOf(""));

    // The three forms of a value: a plain path is a file, a leading bar marks a command and is
    // dropped from it, and an empty value counts as unset.
    setenv("CADENZO_COM1", "/tmp/serial.out", 1);
    setenv("CADENZO_LPT2", "|lp -o raw", 1);
    setenv("CADENZO_LPT1", "", 1);  // empty: the device itself
    EXPECT_EQ(PrinterTargetOf("COM1")->kind, PrinterTarget::Kind::file);
    EXPECT_EQ(PrinterTargetOf("COM1")->where, "/tmp/serial.out");
    EXPECT_EQ(PrinterTargetOf("LPT2")->kind, PrinterTarget::Kind::command);
    EXPECT_EQ(PrinterTargetOf("LPT2")->where, "lp -o raw");
    EXPECT_EQ(PrinterTargetOf("LPT1")->kind, PrinterTarget::Kind::device);

    PrinterDevice device;
    EXPECT_FALSE(device.Open("PRN"));
    EXPECT_EQ(device.Error(), ENODEV);
}

TEST_F(PrinterDeviceTest, ARedirectedFileIsCreatedAndAppendedTo) {
    const fs::path out = dir / "printer.out";
    setenv("CADENZO_LPT1", out.c_str(), 1);
    // A new device opens the same path on each pass, so the second Open meets an existing file. If
    // it truncated, only the second line would be left.
    for (const char* text : {"first\r\n", "second\r\n"}) {
        PrinterDevice device;
        ASSERT_TRUE(device.Open("LPT1")) << device.Error();
        EXPECT_TRUE(WriteAll(device, text));
        EXPECT_TRUE(device.Close());
    }
    EXPECT_EQ(Text(out), "first\r\nsecond\r\n");

    setenv("CADENZO_LPT1", (dir / "no" / "such" / "dir").c_str(), 1);
    PrinterDevice device;
    EXPECT_FALSE(device.Open("LPT1"));
    EXPECT_EQ(device.Error(), ENOENT);
}

TEST_F(PrinterDeviceTest, AMissingDeviceIsNotCreated) {
    struct stat info;
    // Only a machine without this path can show that a failed Open creates nothing there, which
    // the second stat checks.
    if (stat("/dev/lp1", &info) == 0) GTEST_SKIP() << "this machine has /dev/lp1";
    PrinterDevice device;
    EXPECT_FALSE(device.Open("LPT2"));
    EXPECT_EQ(device.Error(), ENOENT);
    EXPECT_NE(stat("/dev/lp1", &info), 0);
}

TEST_F(PrinterDeviceTest, ACommandReadsWhatIsPrintedInTheCatalogueDirectory) {
    const fs::path previous = fs::current_path();
    // The command inherits the current directory when it starts, so the change must come before
    // Open for printed.txt to land in the test's directory.
    fs::current_path(dir);
    setenv("CADENZO_COM2", "|cat > printed.txt; echo noise; echo more noise >&2", 1);
    PrinterDevice device;
    ASSERT_TRUE(device.Open("COM2")) << device.Error();
    EXPECT_TRUE(WriteAll(device, "\x1bg\r\nline\r\n"));
    // Close has to wait for the command, since its exit status and its finished file are read
    // right after.
    EXPECT_TRUE(device.Close());
    EXPECT_EQ(device.CommandStatus(), 0);
    fs::current_path(previous);
    EXPECT_EQ(Text(dir / "printed.txt"), "\x1bg\r\nline\r\n");

    // The same object is opened again after Close. The command reads all its input, so the write
    // succeeds and exit status 3 alone makes Close fail.
    setenv("CADENZO_COM2", "|cat >/dev/null; exit 3", 1);
    ASSERT_TRUE(device.Open("COM2"));
    EXPECT_TRUE(WriteAll(device, "x"));
    EXPECT_FALSE(device.Close()) << "a failing command is a failed printing";
}

TEST_F(PrinterDeviceTest, AClosedPipeIsAWriteFailureAndNoSignal) {
    setenv("CADENZO_LPT1", "|exec true", 1);
    PrinterDevice device;
    ASSERT_TRUE(device.Open("LPT1"));
    const std::string block(64 * 1024, 'x');
    ssize_t n = 0;
    // The first writes may still fit in the pipe or come before the command has ended, so blocks
    // are sent until one fails. A hundred of them, 6400 KiB, are far more than a pipe normally
    // holds.
    for (int i = 0; i < 100 && n >= 0; ++i) n = device.Write(block.data(), block.size());
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, EPIPE);
    // By default SIGPIPE ends the process, so getting here shows it was not delivered. The pending
    // set shows that it was not merely blocked either, to strike once unblocked.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    device.Close();
}

// A write that blocks on a full pipe and has moved some bytes when the reader
// goes returns that count; the signal it raises is not delivered either.
TEST_F(PrinterDeviceTest, AReaderThatGoesDuringAWriteRaisesNoSignal) {
    setenv("CADENZO_LPT1", "|head -c 10 >/dev/null", 1);
    PrinterDevice device;
    ASSERT_TRUE(device.Open("LPT1"));
    // 4 MiB exceeds the usual pipe capacity, so the write is still waiting when head leaves after
    // its ten bytes.
    const std::string block(4 * 1024 * 1024, 'x');
    const ssize_t n = device.Write(block.data(), block.size());
    EXPECT_LT(n, static_cast<ssize_t>(block.size()));
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    device.Close();
}

// A command that reads nothing: once the stop check says stop, the signal that
// interrupts the blocked write ends it, and the command is told to end.
TEST_F(PrinterDeviceTest, AStopEndsAWriteThatWaitsAndTheCommandBehindIt) {
    struct sigaction quiet {
    }, previous{};
    quiet.sa_handler = [](int) {};  // no SA_RESTART: the write returns
    sigaction(SIGUSR1, &quiet, &previous);
    // With exec, sleep takes the place of the shell, so the wait status read at the end is that of
    // sleep itself.
    setenv("CADENZO_LPT1", "|exec sleep 5", 1);
    std::atomic<bool> stop{false}, done{false};
    PrinterDevice device;
    device.StopCheckSet([&] { return stop.load(); });
    ASSERT_TRUE(device.Open("LPT1"));
    // The signal must go to this thread. One sent to the process could be handled by the
    // signaller, and the blocked write would go on waiting.
    const pthread_t writer = pthread_self();
    std::thread signaller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop = true;
        // One signal could arrive just before the write blocks and be lost, so it is repeated
        // every 20 ms. It goes on until Close has returned.
        while (!done) {
            pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const std::string block(1024 * 1024, 'x');
    ssize_t n = 0;
    // An interrupted write that has already moved bytes returns their count, not an error, so the
    // loop writes again until the stop itself is reported.
    while ((n = device.Write(block.data(), block.size())) > 0) {
    }
    // Close and the calls after it may change errno, so it is saved first.
    const int error = errno;
    const bool closed = device.Close();
    // The order matters: without done the join would never return, and with the old action
    // restored before the join, a late SIGUSR1 could end the process.
    done = true;
    signaller.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(error, ECANCELED);
    EXPECT_FALSE(closed);
    // Left alone, sleep would exit normally after five seconds, so death by SIGTERM shows that the
    // command was told to end.
    const int status = device.CommandStatus();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

}  // namespace
}  // namespace platform
