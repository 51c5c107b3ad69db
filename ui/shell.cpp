/*
 * Runs the command shell between Suspend and Resume; Resume follows whether or not the shell
 * started.
 */
#include "ui/shell.h"

#include "platform/shell/command_shell.h"
#include "ui/application.h"

namespace ui {

bool DosShellRun(Application& app, std::string_view message) {
    app.Suspend();
    platform::ShellMessageWrite(message);
    const bool started = platform::ShellRun(platform::ShellProgram());
    app.Resume();
    return started;
}

}  // namespace ui
