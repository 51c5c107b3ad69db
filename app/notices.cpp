/*
 * Joins lines into one text and shows it in a message box of the chosen kind.
 */
#include "app/notices.h"

#include "ui/application.h"
#include "ui/commands.h"
#include "ui/message_box.h"

std::string LinesJoin(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines, so none ends the text; an empty list gives an empty string.
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

void InformationBox(const std::vector<std::string>& lines) {
    ui::MessageBoxRun(LinesJoin(lines), ui::MessageKind::information);
}

void ErrorBox(const std::vector<std::string>& lines) {
    ui::MessageBoxRun(LinesJoin(lines), ui::MessageKind::error);
}

// Anything but Yes counts as a refusal.
bool ConfirmBox(const std::vector<std::string>& lines) {
    return ui::MessageBoxRun(LinesJoin(lines), ui::MessageKind::confirmation) == ui::cmYes;
}
