/*
 * Keeps one tmux client in control mode attached to a test's session and exchanges commands and
 * replies with it over two pipes. The constructor forks the client and reads the reply to the
 * attach, so that each later Command is paired with its own block. LineRead cuts the byte stream
 * into lines, BlockRead gathers the lines of one reply, and Screen is a Command built on both.
 */
#include "tests/e2e/support/tmux_control.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace e2e {

TmuxControl::TmuxControl(const TmuxSession& session) {
    if (!session.Started()) return;
    int in[2], out[2];
    if (pipe(in) != 0) return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    const std::string socket = session.SocketName();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        execlp("tmux", "tmux", "-u", "-L", socket.c_str(), "-C", "attach-session", "-t", "main",
               static_cast<char*>(nullptr));
        // _exit leaves the parent's copied stdio buffers and exit handlers alone when tmux cannot
        // be run.
        _exit(127);
    }
    // The parent gives up the client's ends; if it kept the write end, reading would never see the
    // end of output.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return;
    }
    pid_ = pid;
    toTmux_ = in[1];
    fromTmux_ = out[0];
    // The attach answers with a block of its own; the pane's output is not
    // wanted as notifications.
    bool ok = false;
    BlockRead(&ok);
    Command("refresh-client -f no-output");
}

TmuxControl::~TmuxControl() {
    if (toTmux_ >= 0) close(toTmux_);  // tmux ends the client at the end of its input
    if (fromTmux_ >= 0) close(fromTmux_);
    if (pid_ > 0) {
        int status = 0;
        // Zero means that the client is still running. It is then told to stop and waited for, so
        // no zombie remains.
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, &status, 0);
        }
    }
}

// One read may bring several lines or part of one, so the rest stays in `buffered_` for the next
// call. An unfinished line at the end of output is not returned.
bool TmuxControl::LineRead(std::string& line) {
    for (;;) {
        const size_t nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        char chunk[8192];
        const ssize_t n = read(fromTmux_, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffered_.append(chunk, static_cast<size_t>(n));
    }
}

std::vector<std::string> TmuxControl::BlockRead(bool* ok) {
    std::vector<std::string> lines;
    std::string line;
    bool inside = false;
    while (LineRead(line)) {
        if (!inside) {
            // Notifications come between blocks.
            if (line.rfind("%begin ", 0) == 0) inside = true;
            continue;
        }
        if (line.rfind("%end ", 0) == 0 || line.rfind("%error ", 0) == 0) {
            // The third character tells the two apart: 'n' in %end, 'r' in %error.
            if (ok) *ok = line[1] == 'e' && line[2] == 'n';
            return lines;
        }
        lines.push_back(line);
    }
    if (ok) *ok = false;
    return lines;
}

std::vector<std::string> TmuxControl::Command(const std::string& command, bool* ok) {
    if (ok) *ok = false;
    if (!Started()) return {};
    const std::string text = command + "\n";
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text, so writing goes on from `done`.
        const ssize_t n = write(toTmux_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        done += static_cast<size_t>(n);
    }
    return BlockRead(ok);
}

std::vector<std::string> TmuxControl::Screen() {
    return Command("capture-pane -p -t main");
}

}  // namespace e2e
