// Command 201: the record counts of both tables, in a box placed by its own
// formula rather than centred.
#include <string>

#include "app/app_commands.h"
#include "app/catalog_app.h"
#include "app/notices.h"
#include "app/utility_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/tables/record_ops.h"
#include "ui/desktop.h"
#include "ui/message_box.h"

void FileInformationShow(CatalogApp& app) {
    app.helpContext = hcFileInfo;
    const std::int32_t songs = RecordCount(SongTable);
    const std::int32_t albums = RecordCount(AlbumTable);
    const ui::Point desk = app.DesktopGet()->Size();
    // Centres a box 49 wide and 11 high by whole-number division. On a desktop of 80 by 23, left
    // is 30 / 2 + 1 = 16 and top is 11 / 2 + 1 = 6, so the box runs to 65 and 17.
    const int left = (desk.x - 50) / 2 + 1;
    const int top = (desk.y - 12) / 2 + 1;
    // The space before "Song" lines its colon up with the one after "Album Database".
    ui::MessageBoxRunAt(ui::Rect(left, top, left + 49, top + 11),
                        LinesJoin({"Current number of records in files:", "",
                                   " Song Database: " + std::to_string(songs),
                                   "Album Database: " + std::to_string(albums)}),
                        ui::MessageKind::information);
}
