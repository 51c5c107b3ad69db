// Stopping a long command (import, export, rebuild) between two rows.
//
// SIGINT, SIGTERM and SIGHUP are caught and only recorded; the command asks
// between two rows whether to stop, closes its tables cleanly and says how far
// it got. A second signal ends the tool at once, as an impatient user expects
// (the journal, or the in-use mark of a table without journal, then covers
// the operation in progress). SIGPIPE is ignored, so that a closed output pipe
// shows as a failed write (EPIPE) that the command handles like a stop.
// Calls are not restarted after a caught signal: a read of standard input
// returns EINTR, and the reader then asks StopSignal().
#pragma once

#include <string>

// Installs the handlers; called once the engine has installed its own, which
// these replace for SIGTERM and SIGHUP.
void StopRequestInstall();

// The signal that asked to stop, or 0.
int StopSignal();

// "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
std::string SignalName(int signal);

// The exit status of a command stopped by a signal: 128 + its number.
int StopExitCode();

// True when standard output or standard error can no longer be written (a
// closed pipe, a full disk): the long commands stop then as for a signal.
bool OutputBroken();
