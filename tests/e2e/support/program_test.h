// The end-to-end tests' common ground: where the built programs are, shell
// commands run in a test's directory, the stored records read back from a
// data file, and a fixture that starts a program in tmux in a catalogue
// directory of its own, answers the boxes of a first start, and ends it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/tmux_session.h"

namespace e2e {

// Every wait for what must happen: generous, since all the tests of the build
// may run at once on a small machine and the sanitized programs are slow.
inline constexpr int kWaitMs = 30000;

// The build's bin directory: CADENZO_BIN_DIR, else the folder of this test
// program (tests are built into the same folder); and a program in it.
std::string BinDir();
std::string BinPath(const std::string& name);

// Runs a shell command in `dir`; its exit status (-1 when it did not exit),
// and its standard output in `out`.
int CommandRun(const std::filesystem::path& dir, const std::string& command,
               std::string* out = nullptr);

// The bytes of a file ("" when it is missing).
std::string FileText(const std::filesystem::path& path);

// A data file's record `slot` (records of `length` bytes, the header being
// slot 0): the text of the counted string at `offset`, and the status
// (0 in use, else the free chain's link).
std::string StoredText(const std::string& data, std::size_t length, int slot, int offset);
std::int32_t StoredStatus(const std::string& data, std::size_t length, int slot);

class ProgramTest : public ::testing::Test {
  protected:
    // `name` goes into the directory's name: cadenzo-e2e-NAME-XXXXXX.
    explicit ProgramTest(std::string name) : name_(std::move(name)) {}

    // Skips the test where tmux is missing; makes the directory.
    void SetUp() override;
    // Ends a program still running and removes the directory.
    void TearDown() override;

    // cadenzo-tool with `arguments` (shell words) in the directory: its
    // exit status, and its standard output in `out`.
    int Tool(const std::string& arguments, std::string* out = nullptr) const;

    // Starts `command` (the program when empty) in tmux with `options`, in
    // the directory unless the options name another.
    void Launch(TmuxSession::Options options = {}, std::vector<std::string> command = {});
    // Launches the program and waits for its desktop, answering the settings
    // notice first when the directory has no settings file yet.
    void Start();

    // The boxes of a start. The settings notice of a first start ("Creating
    // New Configuration File") is answered with Enter; "Databases not
    // found!" with OK, which creates the tables; the rebuild question, once
    // it shows, with Yes, and the "Rebuild Successful" box that follows is
    // closed. Each waits until its box is gone.
    void SettingsNoticeAnswer();
    void TablesCreateAnswer();
    void RebuildAccept();

    // The program ends, within the wait, with `status`.
    void EndsWithStatus(int status);
    // F10, and the program ends with status 0; the session is gone then.
    void Quit();
    // F10 to a program still running, and up to `waitMs` for its end; the
    // session is gone then (its tmux server with it).
    void SessionEnd(int waitMs = kWaitMs);

    std::filesystem::path dir;
    std::unique_ptr<TmuxSession> session;

  private:
    std::string name_;
};

}  // namespace e2e
