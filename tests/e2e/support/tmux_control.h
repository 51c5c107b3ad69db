// A control-mode client of a TmuxSession's server: commands go to tmux over
// one pipe and their output comes back over another, with no process started
// per command, so that the screen can be read many times a millisecond (the
// time from a key to its effect on the screen).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/e2e/support/tmux_session.h"

namespace e2e {

class TmuxControl {
  public:
    // Attaches to the session's server; Started tells whether it could.
    explicit TmuxControl(const TmuxSession& session);
    ~TmuxControl();
    TmuxControl(const TmuxControl&) = delete;
    TmuxControl& operator=(const TmuxControl&) = delete;

    bool Started() const { return pid_ > 0; }
    // Runs one tmux command ("send-keys -t main M-n") and returns its output
    // lines; false in `ok` when tmux reported an error or the client ended.
    std::vector<std::string> Command(const std::string& command, bool* ok = nullptr);
    // The screen as UTF-8 rows.
    std::vector<std::string> Screen();

  private:
    // One line from tmux without its line end; false at the end of input.
    bool LineRead(std::string& line);
    // Reads up to the end of the next command's output block.
    std::vector<std::string> BlockRead(bool* ok);

    pid_t pid_ = -1;
    int toTmux_ = -1;
    int fromTmux_ = -1;
    std::string buffered_;
};

}  // namespace e2e
