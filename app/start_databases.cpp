#include "app/start_databases.h"

#include <memory>

#include "app/catalog_app.h"
#include "app/notices.h"
#include "app/table_problems.h"
#include "app/utility_commands.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/engine_start.h"
#include "engine/files/db_file.h"
#include "engine/status.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "ui/text_wrap.h"

namespace {

struct OpenOutcome {
    bool ok;
    std::uint16_t code;
};

OpenOutcome SongOpen() {
    songTableDefinition.Open(SongTable);
    return {DbStatus.ok, DbStatus.code};
}

OpenOutcome AlbumOpen() {
    albumTableDefinition.Open(AlbumTable);
    return {DbStatus.ok, DbStatus.code};
}

// The error box for a table that cannot be used; the program then ends.
void TableProblemShow(const char* table, std::uint16_t code) {
    ErrorBeep();
    ErrorBox(TableProblemLines(table, code));
}

std::unique_ptr<ui::Dialog> WarningDialogCreate() {
    auto dialog = std::make_unique<ui::Dialog>(ui::Rect(1, 1, 40, 15), "Warning");
    dialog->options |= ui::optCentre;
    dialog->flags = 0;
    const char* lines[] = {" Databases not found!",
                           "",
                           " There are no current databases",
                           " available.  If you wish to",
                           " continue, new databases will",
                           " be created.",
                           "",
                           " Create New Databases?"};
    std::string text;
    for (const char* line : lines) {
        if (!text.empty()) text += '\n';
        text += ui::CentreMark;
        text += line;
    }
    dialog->Insert(std::make_unique<ui::StaticText>(dialog->Extent().Grown(-2, -2), text));
    dialog->Insert(std::make_unique<ui::Button>(ui::Rect(5, 11, 15, 13), "~O~K", ui::cmOk));
    auto* cancel = dialog->Insert(std::make_unique<ui::Button>(ui::Rect(24, 11, 34, 13), "~C~ancel",
                                                               ui::cmCancel, ui::buttonDefault));
    // Enter cancels: the default button starts with the focus.
    cancel->Select();
    return dialog;
}

// A data file that is missing while the rebuild's save file exists means a
// rebuild stopped half way: the records are in the save file, and a rebuild
// (which continues from it) recovers them where creating the table anew
// would hide them.
TableOutcome SavedDataNoticed(TableOutcome outcome, const char* saveFile) {
    if (outcome == TableOutcome::missing && FileExists(saveFile)) return TableOutcome::needsRebuild;
    return outcome;
}

}  // namespace

bool CreateDatabases(CatalogApp& app, bool songMissing, bool albumMissing) {
    if (app.DesktopGet()->ExecView(WarningDialogCreate()) != ui::cmOk) return false;
    if (songMissing) {
        songTableDefinition.Create();
        OpenOutcome song = SongOpen();
        if (!song.ok) {
            TableProblemShow("song", song.code);
            return false;
        }
    }
    if (albumMissing) {
        albumTableDefinition.Create();
        OpenOutcome album = AlbumOpen();
        if (!album.ok) {
            TableProblemShow("album", album.code);
            return false;
        }
    }
    return true;
}

bool StartDatabases(CatalogApp& app) {
    EngineStart(kMinimumHeapPagesFlag + 20000, 300);
    if (!DbStatus.ok) {
        ErrorBox({"Cannot initialize databases"});
        return false;
    }
    const OpenOutcome song = SongOpen();
    const OpenOutcome album = AlbumOpen();
    const TableOutcome songState = SavedDataNoticed(TableOutcomeOf(song.ok, song.code), "SONG.SAV");
    const TableOutcome albumState =
        SavedDataNoticed(TableOutcomeOf(album.ok, album.code), "ALBUM.SAV");
    if (songState == TableOutcome::open && albumState == TableOutcome::open) return true;

    // A table that cannot be used ends the program before anything is changed.
    if (songState == TableOutcome::unusable) {
        TableProblemShow("song", song.code);
        return false;
    }
    if (albumState == TableOutcome::unusable) {
        TableProblemShow("album", album.code);
        return false;
    }
    const bool songMissing = songState == TableOutcome::missing;
    const bool albumMissing = albumState == TableOutcome::missing;
    if ((songMissing || albumMissing) && !CreateDatabases(app, songMissing, albumMissing))
        return false;
    if (songState == TableOutcome::needsRebuild || albumState == TableOutcome::needsRebuild)
        RebuildDatabases(app);
    return true;
}
