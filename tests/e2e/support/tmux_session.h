// A program running in a detached tmux session of its own tmux server (a
// private socket, so that tests never touch the user's sessions): keys are
// sent with send-keys, the screen is read with capture-pane, mouse clicks
// arrive as xterm reports.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

class TmuxSession {
  public:
    struct Options {
        int columns = 80;
        int rows = 25;
        std::string directory;  // empty: the current one
        std::vector<std::pair<std::string, std::string>> environment;
        std::string terminalType = "screen-256color";
        std::string errorFile;  // where the program's standard error goes, if set
    };

    // Start the program (a path and arguments, no shell syntax needed).
    TmuxSession(std::vector<std::string> command, Options options);
    explicit TmuxSession(std::vector<std::string> command)
        : TmuxSession(std::move(command), Options{}) {}
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // True when tmux is installed and the session started.
    bool Started() const { return started_; }
    // The name of the session's own tmux server socket (tmux -L NAME).
    const std::string& SocketName() const { return socket_; }
    static bool TmuxAvailable();

    // tmux key names: "F2", "Enter", "Escape", "Tab", "BTab", "M-d", "C-l", "Up".
    void Keys(std::initializer_list<std::string_view> names);
    // Text typed as it stands (UTF-8).
    void Type(std::string_view text);
    // A left click (press and release) at a cell, or a press or release alone.
    void Click(int x, int y);
    void MousePress(int x, int y, int button = 0);
    void MouseRelease(int x, int y);
    // Motion with the left button held (button-event tracking).
    void MouseDrag(int x, int y);
    // `times` left clicks at a cell, every press and release in one write,
    // as a program finds them that was busy while they came.
    void ClickAtOnce(int x, int y, int times = 1);

    // Change the terminal's size (the program gets SIGWINCH).
    void Resize(int columns, int rows);

    // The screen as UTF-8 rows.
    std::vector<std::string> Screen() const;
    std::string ScreenText() const;
    std::string Row(int y) const;
    // Wait until the text shows (or is gone); false after the time-out.
    bool WaitFor(std::string_view text, int timeoutMs = 5000) const;
    bool WaitGone(std::string_view text, int timeoutMs = 5000) const;

    // Whether the program has ended, and its exit status then.
    bool Ended() const;
    bool WaitEnded(int timeoutMs = 5000) const;
    int ExitStatus() const;
    // How the pane ended, as tmux tells it (for failure messages).
    std::string EndReport() const;
    // A tmux format expanded for the pane ("#{alternate_on}"), without the line end.
    std::string PaneFormat(std::string_view format) const;

  private:
    std::string Tmux(const std::vector<std::string>& args, int* status = nullptr) const;
    void MouseReport(int code, int x, int y);
    static void MouseReportBytes(std::vector<std::string>& args, int code, int x, int y);

    std::string socket_;
    std::string statusFile_;
    bool started_ = false;
};

}  // namespace e2e
