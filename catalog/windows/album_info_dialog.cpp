#include "catalog/windows/album_info_dialog.h"

#include <memory>
#include <string>

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "catalog/records/hand_over.h"
#include "catalog/windows/browser_steps.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_messages.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/change_notice.h"
#include "catalog/windows/required_input_line.h"
#include "catalog/windows/tracks_window.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"
#include "ui/button.h"
#include "ui/commands.h"

AlbumInfoDialog::AlbumInfoDialog() : AlbumDialog(72, "Album Information", 27, cmProbeAlbumInfo) {
    struct ButtonDef {
        int left;
        int right;
        const char* title;
        uint16_t command;
    };
    const ButtonDef buttons[] = {
        {1, 11, "~E~dit", cmAlbumEdit},        {11, 21, "~T~racks", cmAlbumTracks},
        {21, 32, "~F~astAdd", cmAlbumFastAdd}, {32, 42, "~D~elete", cmAlbumDelete},
        {42, 52, "~P~rev", ui::cmWindowPrev},  {52, 62, "~N~ext", ui::cmWindowNext},
        {62, 71, "~C~lose", ui::cmCancel},
    };
    for (const ButtonDef& b : buttons)
        Insert(std::make_unique<ui::Button>(ui::Rect(b.left, 16, b.right, 18), b.title, b.command));
    NameLine()->Select();
}

void AlbumInfoDialog::CommandHandle(ui::Event& ev) {
    AlbumDialog::CommandHandle(ev);
    if (ev.Empty()) return;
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
        case cmAlbumEdit:
            ev.Consume(this);
            Edit();
            break;
        case cmAlbumDelete:
            ev.Consume(this);
            Delete();
            break;
        case ui::cmWindowNext:
            ev.Consume(this);
            Step(+1);
            break;
        case ui::cmWindowPrev:
            ev.Consume(this);
            Step(-1);
            break;
        case cmAlbumTracks:
            ev.Consume(this);
            Tracks();
            break;
        default:
            break;
    }
}

void AlbumInfoDialog::Start() {
    keptRecord = AlbumRecord();
    keptRecord.albumName = AlbumHandOver.albumName;
    keptRecord.artist = AlbumHandOver.artist;
    position = BrowsePosition();
    position.keyNumber = AlbumHandOver.keyNumber;
    position.recordNumber = AlbumHandOver.recordNumber;
    albumFound = AlbumHandOver.searchMode != 0;
    directionForward = true;
    if (AlbumHandOver.searchMode != 0) {
        // The search Find Album made, repeated: it gives the key of the entry.
        PositionSearch(AlbumTable, position, RecordKey(keptRecord, position.keyNumber));
        Show();
        return;
    }
    // The album of a song is the one of that name by that artist, whatever
    // index the song was found in.
    position.keyNumber = 1;
    position.keyString = KeyString(AlbumKey(keptRecord, 1));
    RecordNumber found = 0;
    KeyFind(AlbumTable, 1, found, position.keyString);
    if (DbStatus.ok) {
        position.recordNumber = found;
        Show();
        return;
    }
    // Not stored, or not known: no current record; the key still places a
    // step. A lookup the disk refused is said, so that the album is not taken
    // for one missing from the table.
    const bool unreadable = DbStatus.code != DbCode::keyNotFound;
    position.recordNumber = 0;
    formData = AlbumFormData::Of(keptRecord);
    FormSet(formData.Encode());
    if (unreadable) {
        ErrorBeep();
        ErrorShow({"Unable to read Album database!"});
    }
}

void AlbumInfoDialog::FormShow(const AlbumRecord& record) {
    keptRecord = record;
    formData = AlbumFormData::Of(record);
    FormSet(formData.Encode());
}

void AlbumInfoDialog::StoredShow(const AlbumRecord& stored) {
    FormShow(stored);
    BrowserStandOn(position, stored);
}

void AlbumInfoDialog::Show() {
    albumFound = true;
    FormShow(BrowserAlbumRead(AlbumTable, position.recordNumber));
}

void AlbumInfoDialog::TablesRebuilt() {
    // Without a current record the position is only a key, which the rebuild
    // does not change.
    if (position.recordNumber == 0) return;
    // Name and artist are unique, so they find the album again.
    AlbumRecord stored;
    if (BrowserRefind(AlbumTable, position, keptRecord, stored)) FormShow(stored);
}

void AlbumInfoDialog::Step(int direction) {
    if (!BrowserStep(AlbumTable, position, direction)) return;
    directionForward = direction > 0;
    Show();
}

void AlbumInfoDialog::Edit() {
    albumFound = true;
    // The fields are stored as shown, without asking them for validity.
    const AlbumFormData typed = FormTake<AlbumFormData>();
    if (typed == formData) {
        ErrorBeep();
        InformationShow({"No changes made to current record"});
        return;
    }
    const AlbumRecord before = keptRecord;
    const AlbumRecord updated = typed.Record();
    AlbumRecord stored;
    const CatalogChange change =
        AlbumReplace(AlbumTable, position.recordNumber, keptRecord, updated, stored);
    switch (change.outcome) {
        case ChangeOutcome::done:
            // The kept copy follows the stored record, so that the next Edit
            // compares against what is stored, and the position follows the
            // album, with the number the album ends with.
            BrowserFollow(position, change.number, before, updated);
            keptRecord = updated;
            formData = typed;
            RenameReport(AlbumRenameCarry(SongTable, before, updated));
            break;
        case ChangeOutcome::stale:
            StoredShow(stored);
            break;
        case ChangeOutcome::notInUse:
            // No current record (a Detail that found no album, a rebuild
            // that lost it, or the slot of a deleted album shown after its
            // Delete): what is shown is stored as a new album. The window
            // keeps no current record: the new album may take the freed
            // slot, and a later Edit must not rewrite it.
            position.recordNumber = 0;
            Save();
            break;
        case ChangeOutcome::duplicate:
        case ChangeOutcome::failed:
            ChangeNoticeShow(change.outcome, ChangedTable::albums);
            break;
    }
}

void AlbumInfoDialog::RenameReport(const RenameCarryResult& carried) {
    if (!carried.walkComplete) {
        ErrorBeep();
        ErrorShow({"Unable to update Song database!", "Some songs still name the old album"});
        return;
    }
    if (carried.songsUnchanged == 0) return;
    const std::string count =
        carried.songsUnchanged == 1
            ? std::string("1 song still names the old album")
            : std::to_string(carried.songsUnchanged) + " songs still name the old album";
    ErrorBeep();
    InformationShow({"Album changed", count});
}

void AlbumInfoDialog::Delete() {
    if (!albumFound) {
        ErrorBeep();
        InformationShow({"This album not on file"});
        return;
    }
    if (!AlbumKeyStored(AlbumTable, FormTake<AlbumFormData>().Record())) {
        ErrorBeep();
        InformationShow({"Album Does Not Exist"});
        return;
    }
    // Without a current record (after an Edit stored the values shown as a
    // new album, or on the slot of the album it deleted last) the window is
    // on no album, whatever name is typed: said so rather than asked and
    // then nothing done.
    if (position.recordNumber == 0 || keptRecord.status != 0) {
        ErrorBeep();
        InformationShow({"This album not on file"});
        return;
    }
    if (!ConfirmYes({"Delete this album information?"})) return;
    // The album the window is on goes, with the entries of its stored values.
    AlbumRecord stored;
    switch (AlbumRemove(AlbumTable, position.recordNumber, keptRecord, stored).outcome) {
        case ChangeOutcome::done:
            break;
        case ChangeOutcome::stale:
            StoredShow(stored);
            return;
        case ChangeOutcome::notInUse:
            return;
        default:  // the engine failed
            ChangeNoticeShow(ChangeOutcome::failed, ChangedTable::albums);
            return;
    }
    PositionNear(AlbumTable, position, directionForward ? +1 : -1);
    Show();
}

void AlbumInfoDialog::Tracks() {
    auto* desktop = dynamic_cast<ui::Desktop*>(Owner());
    if (!desktop) return;
    // The album as last read or shown, not as typed since.
    tracksWindow = TracksOpen(*desktop, formData.Record());
}

AlbumInfoDialog* AlbumInfoOpen(ui::Desktop& desktop) {
    CatalogWindowClose(desktop, cmProbeAlbumInfo);
    AlbumInfoDialog* info = desktop.Insert(std::make_unique<AlbumInfoDialog>());
    ui::Group::MessageSend(info, ui::EventKind::broadcast, cmBrowserStart);
    return info;
}
