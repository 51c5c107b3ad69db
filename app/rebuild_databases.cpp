// Command 237: rebuild both tables from their data files, then open them
// again. The rebuild succeeded when both rebuilds succeeded and both tables
// open afterwards; a failed rebuild says so even when the tables open (a
// table it could not rebuild may still open as it was).
#include <memory>

#include "app/app_commands.h"
#include "app/catalog_app.h"
#include "app/notices.h"
#include "app/utility_commands.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "ui/text_wrap.h"

namespace {

std::unique_ptr<ui::Dialog> ProgressBoxCreate() {
    auto dialog = std::make_unique<ui::Dialog>(ui::Rect(1, 1, 45, 10), "Rebuilding Databases");
    dialog->options |= ui::optCentre;
    dialog->flags = 0;
    dialog->Insert(std::make_unique<ui::StaticText>(
        dialog->Extent().Grown(-2, -4),
        std::string(1, ui::CentreMark) + " Rebuilding Databases...please wait"));
    return dialog;
}

}  // namespace

void RebuildDatabases(CatalogApp& app) {
    app.helpContext = hcRebuild;
    if (!ConfirmBox({"Rebuild Song and Album Databases?"})) return;
    TableClose(SongTable);
    TableClose(AlbumTable);

    ui::Desktop* desk = app.DesktopGet();
    ui::Dialog* progress = desk->Insert(ProgressBoxCreate());
    app.Redraw();

    songTableDefinition.Rebuild();
    const bool songRebuilt = DbStatus.ok;
    albumTableDefinition.Rebuild();
    const bool albumRebuilt = DbStatus.ok;
    songTableDefinition.Open(SongTable);
    const bool songOk = DbStatus.ok;
    albumTableDefinition.Open(AlbumTable);
    const bool albumOk = DbStatus.ok;

    desk->Destroy(progress);
    // The records are numbered anew: the browsers find theirs again.
    desk->Broadcast(cmTablesRebuilt);
    if (songRebuilt && albumRebuilt && songOk && albumOk) {
        InformationBox({"Rebuild Successful"});
    } else {
        ErrorBeep();
        InformationBox({"Rebuild Failed!"});
    }
}
