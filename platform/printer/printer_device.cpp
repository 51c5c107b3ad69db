/*
 * Turns a device name into a descriptor that report bytes are written to, whether it leads to a
 * device, a file or a command's standard input. Open resolves the name and leaves the descriptor
 * in fd_, with the process id in child_ for a command; Write sends to fd_; Close releases fd_ and
 * then reaps the child. The stop check is asked in Write and in Close's wait, not in Open.
 */
#include "platform/printer/printer_device.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace platform {

namespace {

struct DeviceName {
    const char* name;
    const char* path;
};

constexpr std::array<DeviceName, 4> deviceNames = {{
    {"LPT1", "/dev/lp0"},
    {"LPT2", "/dev/lp1"},
    {"COM1", "/dev/ttyS0"},
    {"COM2", "/dev/ttyS1"},
}};

// Only `a` is folded, so `b` must already be upper case, as the names in the table are.
bool SameName(std::string_view a, const char* b) {
    std::string_view other(b);
    if (a.size() != other.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != other[i]) return false;
    return true;
}

// Opens a path for writing without waiting for the other end, then makes the
// descriptor blocking again so that writes wait for the device as usual.
int PathOpen(const std::string& path, bool create) {
    // O_NOCTTY keeps a serial line from becoming the program's controlling terminal.
    int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    if (create) flags |= O_CREAT | O_APPEND;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return -1;
    const int current = ::fcntl(fd, F_GETFL);
    if (current >= 0) ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::optional<PrinterTarget> PrinterTargetOf(std::string_view device) {
    for (const DeviceName& d : deviceNames) {
        if (!SameName(device, d.name)) continue;
        const std::string variable = std::string("CADENZO_") + d.name;
        const char* value = std::getenv(variable.c_str());
        // An empty variable counts as unset. With CADENZO_LPT1 set to "|lp -o raw" the target is
        // the command "lp -o raw"; without the bar the whole value is a file path.
        if (value == nullptr || *value == '\0')
            return PrinterTarget{PrinterTarget::Kind::device, d.path};
        if (*value == '|') return PrinterTarget{PrinterTarget::Kind::command, value + 1};
        return PrinterTarget{PrinterTarget::Kind::file, value};
    }
    return std::nullopt;
}

PrinterDevice::~PrinterDevice() {
    Close();
}

bool PrinterDevice::Open(std::string_view device) {
    Close();
    error_ = 0;
    commandStatus_ = 0;
    const std::optional<PrinterTarget> target = PrinterTargetOf(device);
    if (!target) {
        error_ = ENODEV;
        return false;
    }
    if (target->kind != PrinterTarget::Kind::command) {
        fd_ = PathOpen(target->where, target->kind == PrinterTarget::Kind::file);
        if (fd_ < 0) error_ = errno;
        return fd_ >= 0;
    }

    int fds[2];
    // Both ends close on exec, and the dup2 below gives the child a copy that stays open as its
    // standard input. A write end leaked into the command would keep it from ever seeing end of
    // input.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error_ = errno;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Blocked and ignored signals survive an exec, so the child is given an empty mask and the
    // default SIGPIPE explicitly.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string command = target->where;
    char shell[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {shell, dashC, const_cast<char*>(command.c_str()), nullptr};
    pid_t pid = -1;
    const int result = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[0]);
    if (result != 0) {
        ::close(fds[1]);
        // posix_spawn returns the error number instead of setting errno.
        error_ = result;
        return false;
    }
    child_ = pid;
    fd_ = fds[1];
    return true;
}

ssize_t PrinterDevice::Write(const void* data, size_t size) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (StopRequested()) {
        errno = ECANCELED;
        return -1;
    }
    // SIGPIPE is held back for the write; one that the write itself raised is
    // taken off again, so that only EPIPE tells of the closed pipe. (A write
    // that had moved some bytes when the reader went returns their count and
    // raises the signal all the same.)
    sigset_t pipeSet, previous, pending;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSet, &previous);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t n = ::write(fd_, data, size);
    // Saved at once, because the signal calls below may overwrite errno.
    const int error = errno;
    sigpending(&pending);
    if (!pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
        const timespec zero{};
        sigtimedwait(&pipeSet, nullptr, &zero);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    // An interrupted write becomes ECANCELED only when a stop is requested; otherwise the caller
    // sees EINTR and may write again.
    errno = n < 0 && error == EINTR && StopRequested() ? ECANCELED : error;
    return n;
}

bool PrinterDevice::Close() {
    bool ok = true;
    // The pipe must be closed before the wait: a command that reads to the end of its input would
    // otherwise never finish, and neither would waitpid.
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && errno != EINTR) {
            error_ = errno;
            ok = false;
        }
        fd_ = -1;
    }
    if (child_ > 0) {
        int status = 0;
        bool stopSent = false;
        pid_t r;
        for (;;) {
            if (!stopSent && StopRequested()) {
                ::kill(child_, SIGTERM);
                // SIGTERM goes out at most once; the loop then keeps waiting, so the child is
                // still reaped.
                stopSent = true;
            }
            r = ::waitpid(child_, &status, 0);
            if (r >= 0 || errno != EINTR) break;
        }
        child_ = -1;
        // This is the raw wait status, to be read with WIFEXITED and its kin: exit code 1 is
        // stored as 256 on Linux. -1 means the wait itself failed.
        commandStatus_ = r < 0 ? -1 : status;
        if (r < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // An error already recorded, such as a failed close, is kept in preference to EIO.
            if (error_ == 0) error_ = EIO;
            ok = false;
        }
    }
    return ok;
}

}  // namespace platform
