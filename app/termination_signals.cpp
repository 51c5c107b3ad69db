/*
 * One slot holds the latest request, written by the handler or TerminationRequest and polled
 * elsewhere, so a later signal replaces an earlier one.
 */
#include "app/termination_signals.h"

#include <csignal>

#include "platform/signals/signal_catch.h"

namespace {

// 0 can mean "none" because no signal has that number.
volatile std::sig_atomic_t pendingSignal = 0;

void OnTerminationSignal(int signal) {
    pendingSignal = signal;
}

}  // namespace

void TerminationSignalsInstall() {
    SignalsCatch({SIGHUP, SIGTERM}, OnTerminationSignal);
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
