/*
 * Takes songs from three required lines and stores them one after the other. CommandHandle turns
 * the Save button's ui::cmOk into a call of Save, which checks the lines, reads them into
 * formData, builds keptRecord from that and hands it to SongStore. The outcome is shown to the
 * user and decides whether the lines are emptied or kept.
 */
#include "catalog/windows/song_entry_dialog.h"

#include "catalog/records/catalog_changes.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_messages.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/change_notice.h"
#include "catalog/windows/required_input_line.h"
#include "catalog/windows/song_fields.h"
#include "ui/button.h"
#include "ui/commands.h"

SongEntryDialog::SongEntryDialog()
    : CatalogDialog(ui::Rect(0, 0, 69, 12), "Song Entry", 23, cmProbeSongEntry) {
    nameLine_ = SongFieldsInsert<SongFieldInputLine>(*this, true).name;
    Insert(std::make_unique<ui::Button>(ui::Rect(45, 9, 55, 11), "~S~ave", ui::cmOk));
    Insert(std::make_unique<ui::Button>(ui::Rect(56, 9, 65, 11), "~C~lose", ui::cmCancel));
    nameLine_->Select();
}

void SongEntryDialog::CommandHandle(ui::Event& ev) {
    if (!ev.IsCommand(ui::cmOk)) return;
    ev.Consume(this);
    Save();
}

void SongEntryDialog::Save() {
    // An empty line has already beeped, shown its advice and taken the focus, so there is nothing
    // to add here.
    if (!Valid(cmCheckSongFields)) return;
    formData = FormTake<SongFormData>();
    keptRecord = formData.Record();

    // SongStore needs somewhere to put the new record number; this window makes no further use of
    // it.
    RecordNumber number = 0;
    const ChangeOutcome outcome = SongStore(SongTable, keptRecord, number).outcome;
    ChangeNoticeShow(outcome, ChangedTable::songs);
    // After a failure nothing is stored; the typed values stay for another
    // try. A duplicate empties the fields as a stored song does.
    if (outcome == ChangeOutcome::failed) return;
    // A default SongFormData encodes to three empty strings, so one FormSet clears all the lines
    // and formData agrees with them.
    formData = SongFormData();
    FormSet(formData.Encode());
    nameLine_->Focus();
}

SongEntryDialog* SongEntryOpen(ui::Desktop& desktop) {
    if (ui::View* open = CatalogWindowRaise(desktop, cmProbeSongEntry))
        return dynamic_cast<SongEntryDialog*>(open);
    auto window = std::make_unique<SongEntryDialog>();
    return desktop.Insert(std::move(window));
}
