/*
 * Wraps sigaction for two needs: installing one handler for several signals, and giving a signal
 * its default action at once.
 */
#include "platform/signals/signal_catch.h"

#include <csignal>

void SignalsCatch(std::initializer_list<int> signals, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : signals) sigaction(signal, &action, nullptr);
}

void SignalDefaultNow(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    // A signal is normally blocked inside its own handler, so without this the raise would stay
    // pending until the handler returned.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
}
