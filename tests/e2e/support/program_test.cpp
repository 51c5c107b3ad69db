/*
 * Runs the built programs for the tests, either as shell commands whose output is collected or
 * inside a tmux session driven by keys and screen texts. SetUp makes a temporary directory that
 * Tool, Launch and Start share, and TearDown ends the session before removing it. The box helpers
 * need a launched session and wait for screen changes, so a failed wait is a fatal failure that
 * callers must pass on with ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/e2e/support/program_test.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace e2e {

std::string BinDir() {
    // A variable that is set wins even when it is empty.
    if (const char* dir = std::getenv("CADENZO_BIN_DIR")) return dir;
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().string();
}

std::string BinPath(const std::string& name) {
    return BinDir() + "/" + name;
}

int CommandRun(const fs::path& dir, const std::string& command, std::string* out) {
    // With && a failed cd keeps the command from running in the wrong directory, and the shell's
    // failure status comes back instead.
    const std::string line = "cd '" + dir.string() + "' && " + command;
    FILE* pipe = popen(line.c_str(), "r");
    // On this path `out` is left as it was.
    if (!pipe) return -1;
    std::string text;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    // The output is read to its end first, so a command that fills the pipe is not cut off.
    const int status = pclose(pipe);
    if (out) *out = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string StoredText(const std::string& data, std::size_t length, int slot, int offset) {
    // With 157 byte records, slot 1 and offset 55 give byte 212, which holds the count; the text
    // starts at 213. The caller must pass data that holds the whole record.
    const char* p = data.data() + std::size_t(slot) * length + std::size_t(offset);
    return std::string(p + 1, size_t(static_cast<unsigned char>(p[0])));
}

std::int32_t StoredStatus(const std::string& data, std::size_t length, int slot) {
    const auto* p =
        reinterpret_cast<const unsigned char*>(data.data() + std::size_t(slot) * length);
    // Built low byte first, whatever the host's byte order: FE FF FF FF gives -2.
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

void ProgramTest::SetUp() {
    if (!TmuxSession::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    std::string pattern =
        (fs::temp_directory_path() / ("cadenzo-e2e-" + name_ + "-XXXXXX")).string();
    // mkdtemp writes the final name into the pattern. `dir` is set only after it succeeds, so
    // TearDown can take an empty `dir` to mean there is nothing to remove.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
}

void ProgramTest::TearDown() {
    SessionEnd();
    if (dir.empty()) return;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

int ProgramTest::Tool(const std::string& arguments, std::string* out) const {
    return CommandRun(dir, "'" + BinPath("cadenzo-tool") + "' " + arguments, out);
}

void ProgramTest::Launch(TmuxSession::Options options, std::vector<std::string> command) {
    // The old session goes before the new one is made, so two never run over one directory.
    session.reset();
    if (options.directory.empty()) options.directory = dir.string();
    if (command.empty()) command.push_back(BinPath("cadenzo"));
    session = std::make_unique<TmuxSession>(std::move(command), std::move(options));
    ASSERT_TRUE(session->Started());
}

void ProgramTest::Start() {
    // Asked before the launch, because the program may write the file while it starts.
    const bool firstStart = !fs::exists(dir / "CADENZO.CFG");
    ASSERT_NO_FATAL_FAILURE(Launch());
    if (firstStart) {
        ASSERT_NO_FATAL_FAILURE(SettingsNoticeAnswer());
    }
    ASSERT_TRUE(session->WaitFor("F10 Exit", kWaitMs)) << session->ScreenText();
}

void ProgramTest::SettingsNoticeAnswer() {
    ASSERT_TRUE(session->WaitFor("Creating New Configuration File", kWaitMs))
        << session->ScreenText();
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitGone("Creating New Configuration File", kWaitMs))
        << session->ScreenText();
}

void ProgramTest::TablesCreateAnswer() {
    ASSERT_TRUE(session->WaitFor("Databases not found!", kWaitMs)) << session->ScreenText();
    session->Keys({"M-o"});
    ASSERT_TRUE(session->WaitGone("Databases not found!", kWaitMs)) << session->ScreenText();
}

void ProgramTest::RebuildAccept() {
    session->Keys({"M-y"});
    ASSERT_TRUE(session->WaitFor("Rebuild Successful", kWaitMs)) << session->ScreenText();
    session->Keys({"Enter"});
    ASSERT_TRUE(session->WaitGone("Rebuild Successful", kWaitMs)) << session->ScreenText();
}

void ProgramTest::EndsWithStatus(int status) {
    ASSERT_TRUE(session->WaitEnded(kWaitMs)) << session->ScreenText();
    EXPECT_EQ(session->ExitStatus(), status) << session->EndReport();
}

void ProgramTest::Quit() {
    session->Keys({"F10"});
    // If the program does not end in time, this returns with the session kept, and TearDown tries
    // once more.
    ASSERT_NO_FATAL_FAILURE(EndsWithStatus(0));
    session.reset();
}

void ProgramTest::SessionEnd(int waitMs) {
    if (session && session->Started() && !session->Ended()) {
        session->Keys({"F10"});
        // The result is not looked at: the session is dropped whether or not the program ended in
        // time.
        session->WaitEnded(waitMs);
    }
    session.reset();
}

}  // namespace e2e
