// The program: the engine's program-end handling, the one CatalogApp on the
// real terminal, and exit code 0 on every path the program runs. Without a
// usable terminal nothing is touched: a message on standard error, code 1.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/catalog_app.h"
#include "app/termination_signals.h"
#include "engine/ems/ems_store.h"
#include "engine/program_end.h"
#include "platform/terminal/ncurses_terminal.h"

int main() {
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
        return 1;
    }
    {
        static std::optional<CatalogApp> app;
        app.emplace(*terminal, HelpDirectoriesDefault(), isatty(STDIN_FILENO) != 0);
        app->Run();
        app.reset();
    }
    terminal.reset();
    return 0;
}
