// Command 208: the framework's shell operation with the program's message.
// The tables stay open during the shell.
#include "app/dos_shell.h"

#include "app/catalog_app.h"
#include "app/utility_commands.h"
#include "ui/shell.h"

std::string_view DosShellMessage() {
    return "\x1b[33;5;1mType EXIT to return to Cadenzo.\x1b[0m";
}

void DosShellCommand(CatalogApp& app) {
    ui::DosShellRun(app, DosShellMessage());
}
