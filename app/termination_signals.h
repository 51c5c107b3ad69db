// SIGHUP (the terminal went away) and SIGTERM (a shutdown) as requests for
// the normal shutdown. The handlers only record the signal; the application
// acts on it between two events, so that no table is left half changed and
// the terminal is restored on the way out.
#pragma once

// Installs the handlers, in place of any installed before. Blocking reads are
// interrupted (no SA_RESTART), so a waiting event loop wakes up at once.
void TerminationSignalsInstall();

// The signal received, or 0.
int TerminationSignalPending();

// Records a request as if the signal had arrived (a terminal found gone).
void TerminationRequest(int signal);

// Forgets a received signal (tests).
void TerminationSignalClear();
