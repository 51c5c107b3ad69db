/*
 * Searches the song table for the typed name, artist or album and opens a browser on the song
 * found. CommandHandle passes the Find button's command to Find, which positions `search`, fills
 * the shared SongHandOver and closes this window before it calls SongFoundOpen. When the search
 * fails, the window stays open with its values.
 */
#include "catalog/windows/find_song_dialog.h"

#include "catalog/records/catalog_keys.h"
#include "catalog/records/hand_over.h"
#include "catalog/windows/article_input_line.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/find_search.h"
#include "catalog/windows/song_fields.h"
#include "catalog/windows/song_found_dialog.h"
#include "ui/button.h"
#include "ui/commands.h"

FindSongDialog::FindSongDialog()
    : CatalogDialog(ui::Rect(0, 0, 69, 12), "Find Song", 24, cmProbeFindSong) {
    nameLine_ = SongFieldsInsert<ArticleInputLine>(*this, true).name;
    Insert(std::make_unique<ui::Button>(ui::Rect(45, 9, 55, 11), "~F~ind", cmFindSongGo));
    Insert(std::make_unique<ui::Button>(ui::Rect(56, 9, 66, 11), "~C~ancel", ui::cmCancel));
    nameLine_->Select();
}

void FindSongDialog::CommandHandle(ui::Event& ev) {
    if (!ev.IsCommand(cmFindSongGo)) return;
    ev.Consume(this);
    Find();
}

void FindSongDialog::Find() {
    formData = FormTake<SongFormData>();
    // The order of the flags matches the index numbers: an artist and an album without a name give
    // {false, true, true}, so index 2.
    search.keyNumber =
        FindIndexChoose({!formData.name.Empty(), !formData.artist.Empty(), !formData.album.Empty()},
                        search.keyNumber);
    keptRecord = formData.Record();
    if (!FindSearch(SongTable, search, RecordKey(keptRecord, search.keyNumber))) return;

    // The owner is read before CloseWindow, and SongHandOver must be filled before SongFoundOpen,
    // whose browser copies it in Start.
    auto* desktop = dynamic_cast<ui::Desktop*>(Owner());
    SongHandOver.name = formData.name;
    SongHandOver.artist = formData.artist;
    SongHandOver.album = formData.album;
    SongHandOver.keyNumber = static_cast<uint16_t>(search.keyNumber);
    SongHandOver.recordNumber = search.recordNumber;
    CloseWindow();
    if (desktop) SongFoundOpen(*desktop);
}

FindSongDialog* FindSongOpen(ui::Desktop& desktop) {
    if (ui::View* open = CatalogWindowRaise(desktop, cmProbeFindSong))
        return dynamic_cast<FindSongDialog*>(open);
    return desktop.Insert(std::make_unique<FindSongDialog>());
}
