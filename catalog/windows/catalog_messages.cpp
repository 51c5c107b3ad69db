/*
 * Joins the given lines into one text and runs the framework's message box of the matching kind.
 */
#include "catalog/windows/catalog_messages.h"

#include <string>

#include "ui/commands.h"
#include "ui/message_box.h"

namespace {

std::string BoxText(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        // The separator goes in only once there is text, so "A" and "B" give A, an empty line,
        // then B.
        if (!text.empty()) text += "\n\n";
        text += line;
    }
    return text;
}

}  // namespace

void InformationShow(std::initializer_list<std::string_view> lines) {
    ui::MessageBoxRun(BoxText(lines), ui::MessageKind::information);
}

void ErrorShow(std::initializer_list<std::string_view> lines) {
    ui::MessageBoxRun(BoxText(lines), ui::MessageKind::error);
}

bool ConfirmYes(std::initializer_list<std::string_view> lines) {
    // Any result other than cmYes counts as a refusal.
    return ui::MessageBoxRun(BoxText(lines), ui::MessageKind::confirmation) == ui::cmYes;
}
