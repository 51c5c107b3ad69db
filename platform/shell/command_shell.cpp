#include "platform/shell/command_shell.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace platform {

std::string ShellProgram() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/bin/sh";
}

void ShellMessageWrite(std::string_view message) {
    size_t done = 0;
    while (done < message.size()) {
        ssize_t n = ::write(STDOUT_FILENO, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

bool ShellRun(const std::string& program) {
    if (program.empty()) return false;
    // Like a shell escape: the parent ignores the interrupt and quit keys while
    // it waits; the child gets the default handling and an empty signal mask.
    // The stop key stops the parent with the child, as the default does, and
    // not through the screen library's handler, which would take the terminal
    // back (raw mode, its screen) while the shell still runs.
    struct sigaction ignore {
    }, stopDefault{}, oldInt{}, oldQuit{}, oldTstp{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    stopDefault.sa_handler = SIG_DFL;
    sigemptyset(&stopDefault.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);
    ::sigaction(SIGTSTP, &stopDefault, &oldTstp);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, empty;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTSTP);
    sigaddset(&defaults, SIGWINCH);
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    const bool started = rc == 0;
    if (started) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
    ::sigaction(SIGTSTP, &oldTstp, nullptr);
    return started;
}

}  // namespace platform
