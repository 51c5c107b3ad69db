// Catching stop signals: interrupted calls return, and the default action
// from inside a handler ends the process at once.
#include "platform/signals/signal_catch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t caught = 0;

void Record(int signal) {
    caught = signal;
}

void EndNow(int signal) {
    SignalDefaultNow(signal);
    // Reached only when the default action did not end the process.
    _exit(3);
}

TEST(SignalCatch, InstallsTheHandlerForEverySignalWithoutRestart) {
    struct sigaction before[2]{};
    sigaction(SIGUSR1, nullptr, &before[0]);
    sigaction(SIGUSR2, nullptr, &before[1]);
    SignalsCatch({SIGUSR1, SIGUSR2}, Record);
    for (int signal : {SIGUSR1, SIGUSR2}) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, Record) << signal;
        EXPECT_EQ(now.sa_flags & SA_RESTART, 0) << signal;
        caught = 0;
        std::raise(signal);
        EXPECT_EQ(caught, signal);
    }
    sigaction(SIGUSR1, &before[0], nullptr);
    sigaction(SIGUSR2, &before[1], nullptr);
}

TEST(SignalCatch, DefaultNowEndsTheProcessFromInsideItsHandler) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SignalsCatch({SIGTERM}, EndNow);
        std::raise(SIGTERM);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
