// Catching the signals that ask a program to stop, for the handlers that only
// record the request and leave acting on it to the code that runs next (the
// engine's program end, the application's shutdown, the tool's stop between
// rows). Each of those keeps its own handler and its own record; this holds
// only the calls they make alike.
#pragma once

#include <initializer_list>

// Installs `handler` for each of `signals` in place of what was installed
// before, with no other signal blocked while it runs. Interrupted calls are
// not restarted (no SA_RESTART): a blocking read returns with EINTR, so that
// the code waiting in it sees the request at once.
void SignalsCatch(std::initializer_list<int> signals, void (*handler)(int));

// From inside a handler: the signal's default action, now. The handler is put
// back to the default, the signal unblocked and raised again. Used for the
// second request of a user who does not want to wait for the first.
// Async-signal-safe.
void SignalDefaultNow(int signal);
