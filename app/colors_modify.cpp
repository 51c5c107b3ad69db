// Command 238: the colour dialog with the desktop, the menus and the gray
// dialogs (the catalogue windows and every dialog of the program). It edits a
// copy of the palette in use; OK puts the copy in force and redraws at once.
// The help window's colours and the blue and cyan windows are not offered.
#include <memory>

#include "app/app_commands.h"
#include "app/catalog_app.h"
#include "app/utility_commands.h"
#include "ui/color_dialog.h"
#include "ui/commands.h"
#include "ui/desktop.h"

void ColorsModify(CatalogApp& app) {
    app.helpContext = hcColors;
    std::vector<ui::ColorGroup> groups = {
        {"Desktop", ui::DesktopColorItems()},
        {"Menus", ui::MenuColorItems()},
        {"Entry Screens", ui::DialogColorItems(32)},
    };
    auto dialog = std::make_unique<ui::ColorDialog>(
        std::move(groups), app.PaletteModeGet() == ui::PaletteMode::monochrome);
    dialog->DataSet(app.PaletteInUse());
    const std::uint16_t result = app.DesktopGet()->ExecView(*dialog);
    if (result == ui::cmCancel) return;
    dialog->DataGet(app.PaletteInUse());
    if (result == ui::cmOk) {
        app.DrawView();
        app.RepaintAll();
    }
}
