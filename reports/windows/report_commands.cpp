/*
 * Takes the three report command numbers from ReportKind and enables or disables them as one set
 * in the running application, so no report command is left out.
 */
#include "reports/windows/report_commands.h"

#include "reports/text/report_kind.h"
#include "ui/application.h"

ui::CommandSet ReportCommands() {
    return {static_cast<std::uint16_t>(ReportKind::songList),
            static_cast<std::uint16_t>(ReportKind::albumList),
            static_cast<std::uint16_t>(ReportKind::albumDetail)};
}

void ReportCommandsEnable() {
    if (ui::Application* app = ui::Application::Current()) app->CommandsEnable(ReportCommands());
}

void ReportCommandsDisable() {
    if (ui::Application* app = ui::Application::Current()) app->CommandsDisable(ReportCommands());
}
