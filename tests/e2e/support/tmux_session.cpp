/*
 * Runs a program in a detached tmux session and drives it by composing shell command lines, one
 * process per call. The constructor starts a server on its own socket with a session called main.
 * Input becomes send-keys and reading becomes capture-pane or display-message, and all of it
 * passes through Tmux, which quotes the arguments. The waiting methods poll those reads. The exit
 * status takes another path: a file that the pane's shell writes and the destructor removes, so it
 * must be asked for while the object lives.
 */
#include "tests/e2e/support/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// An embedded quote closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'. Empty text becomes '' and so still counts as an argument.
std::string Quote(std::string_view s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Reads to the end of the output before pclose, which waits for the shell to exit. The status is
// -1 when the pipe could not be opened or the shell did not exit normally.
std::string Run(const std::string& commandLine, int* status) {
    std::string out;
    FILE* p = popen(commandLine.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// With the process id, this keeps socket names apart both within one test process and between
// processes running at once.
std::atomic<int> sessionCounter{0};

}  // namespace

bool TmuxSession::TmuxAvailable() {
    int status = -1;
    Run("tmux -V >/dev/null 2>&1", &status);
    return status == 0;
}

TmuxSession::TmuxSession(std::vector<std::string> command, Options options) {
    socket_ = "cadenzo-e2e-" + std::to_string(getpid()) + "-" + std::to_string(sessionCounter++);
    if (!TmuxAvailable()) return;
    // The program is one string for the pane's shell, so its words are quoted here, and Tmux
    // quotes the whole again for the outer shell. The caller's variables follow the UTF-8 ones, so
    // a repeated name takes the caller's value.
    std::string program = "env LANG=C.UTF-8 LC_ALL=C.UTF-8";
    for (const auto& [k, v] : options.environment) program += " " + Quote(k + "=" + v);
    for (const std::string& c : command) program += " " + Quote(c);
    if (!options.errorFile.empty()) program += " 2>" + Quote(options.errorFile);
    // tmux does not always learn the exit status of a pane's program, so
    // the shell writes it down.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/cadenzo-e2e-XXXXXX";
    // mkdtemp fills in the X's in place. If it fails, statusFile_ stays empty and Ended asks tmux
    // alone.
    if (mkdtemp(dir.data())) {
        statusFile_ = dir + "/status";
        program += "; echo $? > " + Quote(statusFile_);
    }
    // The first two entries are options of tmux itself and keep the user's configuration out. The
    // set-option commands are inserted right behind them because they must run before new-session
    // creates the pane.
    std::vector<std::string> args{"-f",          "/dev/null",
                                  "new-session", "-d",
                                  "-s",          "main",
                                  "-x",          std::to_string(options.columns),
                                  "-y",          std::to_string(options.rows)};
    if (!options.directory.empty()) {
        args.push_back("-c");
        args.push_back(options.directory);
    }
    // Keep the pane after the program ends, so that its status can be read,
    // and give the program the terminal type asked for.
    args.insert(args.begin() + 2,
                {"start-server", ";", "set-option", "-g", "default-terminal", options.terminalType,
                 ";", "set-option", "-g", "remain-on-exit", "on", ";"});
    args.push_back(program);
    int status = -1;
    Tmux(args, &status);
    started_ = status == 0;
}

TmuxSession::~TmuxSession() {
    if (started_) Tmux({"kill-server"});
    // The file goes first, as rmdir removes only an empty directory.
    if (!statusFile_.empty()) {
        std::remove(statusFile_.c_str());
        rmdir(statusFile_.substr(0, statusFile_.rfind('/')).c_str());
    }
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args, int* status) const {
    std::string line = "tmux -u -L " + Quote(socket_);
    // A lone semicolon must reach tmux as its command separator, without ending the outer shell's
    // command.
    for (const std::string& a : args) line += " " + (a == ";" ? std::string("\\;") : Quote(a));
    line += " 2>/dev/null";
    return Run(line, status);
}

void TmuxSession::Keys(std::initializer_list<std::string_view> names) {
    std::vector<std::string> args{"send-keys", "-t", "main"};
    for (auto n : names) args.emplace_back(n);
    Tmux(args);
}

// With -l tmux looks up no key names: "Enter" is typed as five letters.
void TmuxSession::Type(std::string_view text) {
    Tmux({"send-keys", "-t", "main", "-l", std::string(text)});
}

void TmuxSession::MouseReportBytes(std::vector<std::string>& args, int code, int x, int y) {
    // An xterm (X10 encoded) mouse report: ESC [ M, then button, column and
    // row, each plus 32 (columns and rows counted from 1).
    char hex[8];
    for (const char* b : {"1b", "5b", "4d"}) args.emplace_back(b);
    // A left press at (19, 0) gives 32, 52 and 33, sent as 20, 34 and 21. One byte holds columns
    // and rows up to 222.
    for (int v : {32 + code, 32 + x + 1, 32 + y + 1}) {
        std::snprintf(hex, sizeof hex, "%x", v & 0xFF);
        args.emplace_back(hex);
    }
}

void TmuxSession::MouseReport(int code, int x, int y) {
    std::vector<std::string> args{"send-keys", "-t", "main", "-H"};
    MouseReportBytes(args, code, x, y);
    Tmux(args);
}

// All reports share one send-keys call; two clicks make four reports of six bytes each.
void TmuxSession::ClickAtOnce(int x, int y, int times) {
    std::vector<std::string> args{"send-keys", "-t", "main", "-H"};
    for (int i = 0; i < times; ++i) {
        MouseReportBytes(args, 0, x, y);
        MouseReportBytes(args, 3, x, y);
    }
    Tmux(args);
}

void TmuxSession::MousePress(int x, int y, int button) {
    MouseReport(button, x, y);
}
// In this encoding code 3 is a release of whichever button was down, so no button is passed.
void TmuxSession::MouseRelease(int x, int y) {
    MouseReport(3, x, y);
}
void TmuxSession::MouseDrag(int x, int y) {
    MouseReport(32, x, y);  // motion flag with the left button
}

void TmuxSession::Click(int x, int y) {
    MousePress(x, y);
    MouseRelease(x, y);
}

void TmuxSession::Resize(int columns, int rows) {
    Tmux(
        {"resize-window", "-t", "main", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::vector<std::string> TmuxSession::Screen() const {
    std::vector<std::string> rows;
    std::istringstream in(Tmux({"capture-pane", "-p", "-t", "main"}));
    std::string line;
    while (std::getline(in, line)) rows.push_back(line);
    return rows;
}

std::string TmuxSession::ScreenText() const {
    std::string s;
    for (const std::string& r : Screen()) s += r + "\n";
    return s;
}

// Takes a fresh capture each time; a row outside it gives an empty string.
std::string TmuxSession::Row(int y) const {
    const auto rows = Screen();
    return y >= 0 && y < static_cast<int>(rows.size()) ? rows[y] : std::string();
}

namespace {
// Tests the condition before the clock, so it runs at least once even with a time-out of 0.
template <class F>
bool Poll(F done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
}  // namespace

// Rows are joined with line ends, so text that wraps onto the next row is not found.
bool TmuxSession::WaitFor(std::string_view text, int timeoutMs) const {
    return Poll([&] { return ScreenText().find(text) != std::string::npos; }, timeoutMs);
}

bool TmuxSession::WaitGone(std::string_view text, int timeoutMs) const {
    return Poll([&] { return ScreenText().find(text) == std::string::npos; }, timeoutMs);
}

// The file appears only after the program has ended, and checking it starts no process. Otherwise
// tmux is asked; the prefix test ignores the line end after the 1.
bool TmuxSession::Ended() const {
    if (!statusFile_.empty() && access(statusFile_.c_str(), F_OK) == 0) return true;
    return Tmux({"display-message", "-p", "-t", "main", "#{pane_dead}"}).rfind("1", 0) == 0;
}

bool TmuxSession::WaitEnded(int timeoutMs) const {
    return Poll([&] { return Ended(); }, timeoutMs);
}

int TmuxSession::ExitStatus() const {
    // The shell writes the status a moment after the program ends.
    int status = -1;
    Poll(
        [&] {
            std::FILE* f = std::fopen(statusFile_.c_str(), "r");
            if (!f) return false;
            // The shell creates the file before echo fills it, so an empty file means trying
            // again. After two seconds without a number the result is -1.
            const bool read = std::fscanf(f, "%d", &status) == 1;
            std::fclose(f);
            return read;
        },
        2000);
    return status;
}

}  // namespace e2e

namespace e2e {
std::string TmuxSession::EndReport() const {
    return Tmux({"display-message", "-p", "-t", "main",
                 "dead=#{pane_dead} status=#{pane_dead_status} signal=#{pane_dead_signal}"});
}

std::string TmuxSession::PaneFormat(std::string_view format) const {
    std::string out = Tmux({"display-message", "-p", "-t", "main", std::string(format)});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
}  // namespace e2e
