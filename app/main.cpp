// The program: its command line, the engine's program-end handling, the one
// CatalogApp on the real terminal, and exit code 0 on every path the program
// runs. --help and --version need no terminal. Without a usable terminal
// nothing is touched: a message on standard error, code 1; a bad command line
// gives a usage message and code 2.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/catalog_app.h"
#include "app/command_line.h"
#include "app/termination_signals.h"
#include "engine/ems/ems_store.h"
#include "engine/program_end.h"
#include "platform/terminal/ncurses_terminal.h"

int main(int argc, char** argv) {
    const CommandLine line = CommandLineParse(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case CommandLine::Action::help:
            std::fputs(HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitCannotRun;
        case CommandLine::Action::version:
            std::fputs(VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitCannotRun;
        case CommandLine::Action::usageError:
            std::fprintf(stderr, "cadenzo: %s\nTry 'cadenzo --help'.\n", line.error.c_str());
            return kExitUsage;
        case CommandLine::Action::run:
            break;
    }

    // Tables still open when the program ends another way are closed by the
    // engine's exit handler. SIGHUP and SIGTERM lead to the normal shutdown
    // between events instead of the engine's immediate exit.
    // The page cache lives in expanded memory where a manager is present,
    // unless the setting says otherwise (CADENZO_EMS=off). The store starts
    // first, so that its exit handler runs after the engine's, which may
    // still flush pages from it.
    if (EmsStoreWanted()) EmsStoreStart();
    ProgramEndInstall();
    TerminationSignalsInstall();
    std::string error;
    std::unique_ptr<platform::NcursesTerminal> terminal = platform::NcursesTerminal::Open(error);
    if (!terminal) {
        std::fprintf(stderr, "cadenzo: %s\n", error.c_str());
        return kExitCannotRun;
    }
    // The directory is made and entered once the terminal is known to work,
    // so that a start that cannot run leaves no directory behind.
    if (!line.directory.empty() && !CatalogueDirectoryEnter(line.directory, error)) {
        terminal.reset();
        std::fprintf(stderr, "cadenzo: %s\n", error.c_str());
        return kExitCannotRun;
    }
    {
        static std::optional<CatalogApp> app;
        app.emplace(*terminal, HelpDirectoriesDefault(), isatty(STDIN_FILENO) != 0);
        app->Run();
        app.reset();
    }
    terminal.reset();
    return kExitOk;
}
