#include "tools/cadenzo_tool/stop_request.h"

#include <csignal>
#include <iostream>

#include "platform/signals/signal_catch.h"

namespace {

volatile std::sig_atomic_t stopSignal = 0;

// The first request is recorded for the command to see between two rows;
// the second takes the default action at once.
void OnStopSignal(int signal) {
    if (stopSignal != 0) {
        SignalDefaultNow(signal);
        return;
    }
    stopSignal = signal;
}

}  // namespace

void StopRequestInstall() {
    // A blocked read returns and the command stops.
    SignalsCatch({SIGINT, SIGTERM, SIGHUP}, OnStopSignal);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int StopSignal() {
    return stopSignal;
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

int StopExitCode() {
    return 128 + stopSignal;
}

bool OutputBroken() {
    std::cout.flush();
    return !std::cout.good() || !std::cerr.good();
}
