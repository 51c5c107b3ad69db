#include "app/termination_signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t pendingSignal = 0;

void OnTerminationSignal(int signal) {
    pendingSignal = signal;
}

}  // namespace

void TerminationSignalsInstall() {
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int TerminationSignalPending() {
    return pendingSignal;
}

void TerminationSignalClear() {
    pendingSignal = 0;
}

void TerminationRequest(int signal) {
    pendingSignal = signal;
}
