#include "app/start_databases.h"

#include <memory>
#include <string>

#include "app/catalog_app.h"
#include "app/notices.h"
#include "app/table_problems.h"
#include "app/utility_commands.h"
#include "catalog/records/table_definitions.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/engine_start.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "ui/text_wrap.h"

namespace {

// One of the two tables on its way to being open.
struct TableSlot {
    const CatalogTableDefinition& definition;
    DbTable*& table;
    const char* word;      // as the messages name it
    std::string dataBase;  // the base of its file names
    TableOutcome outcome = TableOutcome::missing;
    std::uint16_t code = 0;
};

// Opens the table unless it is open already. The open itself refuses a table
// whose rebuild stopped half way (its save file is there, the data file may
// be missing) as needing the rebuild, which recovers the records from the
// save file where creating the table anew would hide them.
void SlotOpen(TableSlot& slot) {
    if (slot.outcome == TableOutcome::open) return;
    slot.definition.Open(slot.table);
    slot.code = DbStatus.code;
    slot.outcome = TableOutcomeOf(DbStatus.ok, DbStatus.code);
}

// Creates a missing table and opens it. A table that has appeared since the
// start (made by another program while the "Warning" dialog waited, or even
// between this open and the create, which refuses an existing data file) is
// opened instead and never replaced.
void SlotCreate(TableSlot& slot) {
    SlotOpen(slot);
    if (slot.outcome != TableOutcome::missing) return;
    slot.definition.CreateNew();
    if (!DbStatus.ok && DbStatus.code != DbCode::fileExists) {
        slot.code = DbStatus.code;
        slot.outcome = TableOutcome::unusable;
        return;
    }
    SlotOpen(slot);
    if (slot.outcome == TableOutcome::missing) slot.outcome = TableOutcome::unusable;
}

// Whether the catalogue can be written matters where a permission or a
// read-only file system may be the cause, and before a rebuild, which must
// write every file of the table.
Writability SlotWritability(const TableSlot& slot) {
    if (slot.outcome == TableOutcome::needsRebuild || slot.code == DbCode::systemFailure ||
        slot.code == DbCode::invalidAccessMode)
        return TableWritability(slot.dataBase);
    return Writability::writable;
}

// The error box for a table that cannot be used; the program then ends.
void ProblemShow(const TableSlot& slot, Writability writability) {
    ErrorBeep();
    ErrorBox(TableProblemLines(slot.word, slot.code, writability));
}

// The first table that cannot be used, shown; false when there is none. The
// program ends after the box, so the other table is closed before it: while
// the box waits, another program (a rebuild or an import of the tool) may
// use it.
bool UnusableShown(TableSlot* slots[2]) {
    for (int i = 0; i < 2; ++i) {
        if (slots[i]->outcome != TableOutcome::unusable) continue;
        const Writability writability = SlotWritability(*slots[i]);
        for (TableSlot* slot : {slots[0], slots[1]}) {
            if (slot->outcome != TableOutcome::open) continue;
            TableClose(slot->table);
            slot->outcome = TableOutcome::missing;
        }
        ProblemShow(*slots[i], writability);
        return true;
    }
    return false;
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

}  // namespace

bool StartDatabases(CatalogApp& app) {
    EngineStart(kMinimumHeapPagesFlag + 20000, 300);
    if (!DbStatus.ok) {
        ErrorBox({"Cannot initialize databases"});
        return false;
    }
    TableSlot song{songTableDefinition, SongTable, "song", "SONG"};
    TableSlot album{albumTableDefinition, AlbumTable, "album", "ALBUM"};
    TableSlot* slots[2] = {&song, &album};
    SlotOpen(song);
    SlotOpen(album);
    if (song.outcome == TableOutcome::open && album.outcome == TableOutcome::open) return true;

    // A table that cannot be used ends the program before anything is changed.
    if (UnusableShown(slots)) return false;

    if (song.outcome == TableOutcome::missing || album.outcome == TableOutcome::missing) {
        if (app.DesktopGet()->ExecView(WarningDialogCreate()) != ui::cmOk) return false;
        for (TableSlot* slot : slots)
            if (slot->outcome == TableOutcome::missing) SlotCreate(*slot);
        if (UnusableShown(slots)) return false;
    }

    if (song.outcome == TableOutcome::needsRebuild || album.outcome == TableOutcome::needsRebuild) {
        // A rebuild that cannot write the catalogue would only fail.
        for (TableSlot* slot : slots) {
            if (slot->outcome != TableOutcome::needsRebuild) continue;
            if (Writability w = SlotWritability(*slot); w != Writability::writable) {
                ProblemShow(*slot, w);
                return false;
            }
        }
        RebuildDatabases(app);
    }
    return true;
}
