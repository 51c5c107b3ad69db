/*
 * Shows one song at a time from the index the search used, and lets the user step through it, edit
 * or remove the song, or ask for its album. SongFoundOpen inserts the window and sends
 * cmBrowserStart; Start then takes over SongHandOver and shows the first song. From there
 * `position` says where the browser stands, while keptRecord and formData hold the song as last
 * shown. Remove and Edit pass keptRecord along, so that a record changed in the meantime is
 * noticed and shown instead of being overwritten.
 */
#include "catalog/windows/song_found_dialog.h"

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/hand_over.h"
#include "catalog/windows/browser_steps.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_messages.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/change_notice.h"
#include "catalog/windows/required_input_line.h"
#include "catalog/windows/song_fields.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/commands.h"

SongFoundDialog::SongFoundDialog() : CatalogDialog(ui::Rect(0, 0, 69, 13), "Song Found", 35, 0) {
    SongFieldInputLine* name = SongFieldsInsert<SongFieldInputLine>(*this, false).name;
    struct ButtonDef {
        int left;
        const char* title;
        uint16_t command;
    };
    // Buttons are 10 columns wide and start 11 apart, which leaves one column between them: Remove
    // runs from 2 to 12 and Edit starts at 13.
    const ButtonDef buttons[] = {
        {2, "~R~emove", cmSongRemove}, {13, "~E~dit", cmSongEdit}, {24, "~D~etail", cmSongDetail},
        {35, "~P~rev", cmSongPrev},    {46, "~N~ext", cmSongNext}, {57, "~C~ancel", ui::cmCancel},
    };
    for (const ButtonDef& b : buttons)
        Insert(std::make_unique<ui::Button>(ui::Rect(b.left, 10, b.left + 10, 12), b.title,
                                            b.command));
    name->Select();
}

void SongFoundDialog::CommandHandle(ui::Event& ev) {
    if (ev.IsBroadcast(cmBrowserStart)) {
        ev.Consume(this);
        Start();
        return;
    }
    if (ev.IsBroadcast(cmTablesRebuilt)) {
        TablesRebuilt();  // every browser hears it: not consumed
        return;
    }
    if (ev.kind != ui::EventKind::command) return;
    switch (ev.message.command) {
        case cmSongRemove:
            ev.Consume(this);
            Remove();
            break;
        case cmSongEdit:
            ev.Consume(this);
            Edit();
            break;
        case cmSongDetail:
            ev.Consume(this);
            Detail();
            break;
        case cmSongPrev:
            ev.Consume(this);
            Step(-1);
            break;
        case cmSongNext:
            ev.Consume(this);
            Step(+1);
            break;
        default:
            break;
    }
}

void SongFoundDialog::Start() {
    // For the moment formData holds the values searched for, not a song; Show replaces them with
    // the record found.
    formData.name = SongHandOver.name;
    formData.artist = SongHandOver.artist;
    formData.album = SongHandOver.album;
    position = BrowsePosition();
    position.keyNumber = SongHandOver.keyNumber;
    position.recordNumber = SongHandOver.recordNumber;
    directionForward = true;
    // The search Find made, repeated: it gives the key of the entry found.
    const SongRecord values = formData.Record();
    PositionSearch(SongTable, position, RecordKey(values, position.keyNumber));
    Show();
}

// Sets the kept record, its form values and the lines together. Edit and Remove rely on the three
// agreeing, so a record should be put on display only through here.
void SongFoundDialog::FormShow(const SongRecord& record) {
    keptRecord = record;
    formData = SongFormData::Of(record);
    FormSet(formData.Encode());
}

// Used when a change finds another record in the slot than the one shown: the display and the
// position both go over to what is stored.
void SongFoundDialog::StoredShow(const SongRecord& stored) {
    FormShow(stored);
    BrowserStandOn(position, stored);
}

void SongFoundDialog::Show() {
    FormShow(BrowserSongRead(SongTable, position.recordNumber));
}

void SongFoundDialog::TablesRebuilt() {
    // Name and album are unique, so they find the song again.
    SongRecord stored;
    // keptRecord still holds the song as it was shown before the rebuild. When it is not found
    // again, the display stays as it is.
    if (BrowserRefind(SongTable, position, keptRecord, stored)) FormShow(stored);
}

void SongFoundDialog::Step(int direction) {
    // A step that fails leaves the display and directionForward alone, so a later Remove still
    // follows the last step that succeeded.
    if (!BrowserStep(SongTable, position, direction)) return;
    directionForward = direction > 0;
    Show();
}

void SongFoundDialog::Remove() {
    if (!ConfirmYes({"Remove this record?"})) return;
    SongRecord stored;
    switch (SongRemove(SongTable, position.recordNumber, keptRecord, stored).outcome) {
        case ChangeOutcome::done:
            break;
        case ChangeOutcome::stale:
            // Nothing was removed. The user now sees what the slot really holds and has to choose
            // Remove again.
            StoredShow(stored);
            return;
        case ChangeOutcome::notInUse:
            return;
        default:  // the engine failed
            ChangeNoticeShow(ChangeOutcome::failed, ChangedTable::songs);
            return;
    }
    // Only a completed removal gets here, with `position` still naming the removed song. The
    // browser goes on in the direction last walked: +1 after Next or a fresh start, -1 after Prev.
    PositionNear(SongTable, position, directionForward ? +1 : -1);
    Show();
}

void SongFoundDialog::Edit() {
    if (!Valid(cmCheckSongFields)) return;
    const SongFormData typed = FormTake<SongFormData>();
    // formData is what the lines were last filled with, so equal values mean there is nothing to
    // store and the table is not touched.
    if (typed == formData) {
        ErrorBeep();
        InformationShow({"No changes made to current record"});
        return;
    }
    const SongRecord updated = typed.Record();
    SongRecord stored;
    const CatalogChange change =
        SongReplace(SongTable, position.recordNumber, keptRecord, updated, stored);
    switch (change.outcome) {
        case ChangeOutcome::done:
            // The kept copy follows the stored record, so that the next Edit
            // compares against what is stored, and the position follows the
            // song. The song keeps its number unless the change had to leave
            // it in another slot.
            BrowserFollow(position, change.number, keptRecord, updated);
            // This must come after BrowserFollow, which is given the old record as well as the new
            // one.
            keptRecord = updated;
            formData = typed;
            break;
        case ChangeOutcome::stale:
            StoredShow(stored);
            break;
        case ChangeOutcome::notInUse:
            break;
        // The lines are not refilled, so the typed values stay for another try, while keptRecord
        // and formData still describe the song as it was shown.
        case ChangeOutcome::duplicate:
        case ChangeOutcome::failed:
            ChangeNoticeShow(change.outcome, ChangedTable::songs);
            break;
    }
}

void SongFoundDialog::Detail() {
    // The song's album is the one of that name by that artist: looked up in
    // album index 1, whichever song index this browser walks.
    AlbumHandOver.albumName = formData.album;
    // Both values come from formData, the song as last shown or saved; text typed since then has
    // no effect on the lookup.
    AlbumHandOver.artist = formData.artist;
    AlbumHandOver.keyNumber = 1;
    AlbumHandOver.recordNumber = 0;
    AlbumHandOver.searchMode = 0;
    if (ui::Application* app = ApplicationGet())
        ui::Group::MessageSend(app, ui::EventKind::broadcast, cmShowAlbumInfo);
}

// Each call opens another browser, without looking for one already open. The caller must have
// filled SongHandOver first, because the broadcast makes the new window read it.
SongFoundDialog* SongFoundOpen(ui::Desktop& desktop) {
    SongFoundDialog* browser = desktop.Insert(std::make_unique<SongFoundDialog>());
    ui::Group::MessageSend(browser, ui::EventKind::broadcast, cmBrowserStart);
    return browser;
}
