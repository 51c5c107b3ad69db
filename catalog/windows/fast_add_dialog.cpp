#include "catalog/windows/fast_add_dialog.h"

#include <memory>
#include <string>

#include "catalog/records/catalog_changes.h"
#include "catalog/windows/catalog_messages.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/change_notice.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/static_text.h"

FastAddDialog::FastAddDialog(const AlbumRecord& album)
    : ui::Dialog(ui::Rect(0, 0, 69, 11), "Fast Add") {
    options |= ui::optCentre;
    helpContext = 36;
    // The album's texts are shown as they stand: a static text, unlike a
    // label, gives no meaning to a "~" in a name. One column of space before
    // them, as a label draws its text.
    Insert(std::make_unique<ui::StaticText>(ui::Rect(2, 2, 64, 3),
                                            " Album: " + album.albumName.Text()));
    Insert(
        std::make_unique<ui::StaticText>(ui::Rect(2, 4, 64, 5), " Group: " + album.artist.Text()));
    Insert(std::make_unique<ui::Label>(ui::Rect(2, 6, 9, 7), " Song: "));
    songLine_ = Insert(std::make_unique<ui::InputLine>(ui::Rect(10, 6, 62, 7), 50));
    Insert(std::make_unique<ui::Button>(ui::Rect(56, 8, 65, 10), "~C~lose", ui::cmCancel));
    songLine_->Select();
    keptRecord = FastAddPreset(album);
}

void FastAddDialog::HandleEvent(ui::Event& ev) {
    // The controls come first, so that Enter on the focused Close button
    // closes; Enter anywhere else adds the song typed.
    ui::Dialog::HandleEvent(ev);
    if (ev.IsKey(keys::enter)) {
        ev.Consume(this);
        SongAdd();
    }
}

void FastAddDialog::SongAdd() {
    const std::string title = songLine_->Text();
    if (title.empty()) {
        ErrorBeep();
        return;
    }
    RecordNumber number = 0;
    const ChangeOutcome outcome = SongFastAdd(SongTable, keptRecord, title, number).outcome;
    ChangeNoticeShow(outcome, ChangedTable::songs);
    if (outcome == ChangeOutcome::failed) {
        // Nothing is stored; the title stays for another try.
        songLine_->Focus();
        return;
    }
    songLine_->TextSet("");
    songLine_->DrawView();
    songLine_->Focus();
}

void FastAddRun(ui::Group& host, const AlbumRecord& album) {
    host.ExecView(std::make_unique<FastAddDialog>(album));
}
