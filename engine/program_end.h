// The engine's part in ending the program.
//
// Protocol: ProgramEndInstall registers an exit handler and handlers of
// SIGHUP and SIGTERM. The signal handlers only record the request; it is acted
// on between engine operations (the exit step of the outermost operation, or
// ProgramEndPoll, which the application calls from its event loop): every open
// table is closed and the program exits. A second signal before that ends
// the program at once. At exit, every open table is closed
// as EngineStop does; while an operation is in progress the files are only
// closed, never flushed, so a half-changed table is never marked clean.
#pragma once

void ProgramEndInstall();
// The signal number of a pending termination request, or 0.
int ProgramEndRequested();
// Acts on a pending request: closes every table and exits with 128 + signal.
void ProgramEndPoll();
// The exit handler's work (also called by tests): closes every open table.
void ProgramEndCloseTables();
