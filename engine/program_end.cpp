// Program end: the exit handler and the termination signals.
//
// The signal handlers only store the signal number (async-signal-safe); the
// request is acted on between operations. The exit handler closes every open
// table; while an operation is in progress it closes the files without
// writing anything, so that a half-changed table is never marked clean (a
// journaled table then rolls back at its next open, a table without journal
// keeps its in-use byte and asks for a rebuild). A table with a unit open is
// closed the same way, between the unit's operations too.
#include "engine/program_end.h"

#include <csignal>
#include <cstdlib>

#include "engine/engine_state.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/signals/signal_catch.h"

namespace {

volatile std::sig_atomic_t pendingSignal = 0;

// A second signal while the first is still pending ends the program at once
// (default action), so that a program that never reaches a poll can still be
// stopped; the journal then protects what was in progress.
void OnTerminationSignal(int signal) {
    if (pendingSignal != 0) {
        SignalDefaultNow(signal);
        return;
    }
    pendingSignal = signal;
}

void OnExit() {
    ProgramEndCloseTables();
}

}  // namespace

void ProgramEndInstall() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(OnExit);
    // A blocking read returns and the loop polls.
    SignalsCatch({SIGHUP, SIGTERM}, OnTerminationSignal);
}

int ProgramEndRequested() {
    return pendingSignal;
}

void ProgramEndPoll() {
    int signal = pendingSignal;
    if (signal == 0 || Engine().operationDepth > 0) return;
    ProgramEndCloseTables();
    std::exit(128 + signal);
}

void ProgramEndCloseTables() {
    EngineState& e = Engine();
    if (!e.started) return;
    bool inOperation = e.operationDepth > 0;
    auto& list = OpenTableList();
    std::size_t i = 0;
    while (i < list.size()) {
        DbTable* table = list[i].get();
        StatusReset();
        // Inside an operation or a unit nothing more is written: the journal
        // left on disk takes the table back at its next open.
        TableCloseInternal(table, !inOperation && !table->unit.open);
        if (table != nullptr) ++i;
    }
    StatusReset();
}
