/*
 * Turns the two typed lines into a search of the album table and passes the hit on through a
 * broadcast. The Find button's command reaches CommandHandle, which runs Find. Find reads the
 * lines, picks an index and positions `search`; on success it fills the shared AlbumHandOver,
 * closes the window and sends cmShowAlbumInfo. After a failed search the window stays open, still
 * holding the index it tried.
 */
#include "catalog/windows/find_album_dialog.h"

#include <array>
#include <memory>

#include "catalog/records/catalog_keys.h"
#include "catalog/records/hand_over.h"
#include "catalog/windows/article_input_line.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/find_search.h"
#include "catalog/windows/song_fields.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/history_button.h"
#include "ui/label.h"

FindAlbumDialog::FindAlbumDialog()
    : CatalogDialog(ui::Rect(0, 0, 69, 10), "Find Album", 25, cmProbeFindAlbum) {
    using ui::Rect;
    // Find splits the form's bytes by position, so the album line must be inserted before the
    // artist line.
    auto* albumLine = Insert(std::make_unique<ArticleInputLine>(Rect(12, 2, 64, 3), 50));
    Insert(std::make_unique<ui::HistoryButton>(Rect(64, 2, 67, 3), albumLine, historyAlbumNames));
    Insert(std::make_unique<ui::Label>(Rect(3, 2, 9, 3), "Album"));
    auto* artistLine = Insert(std::make_unique<ArticleInputLine>(Rect(12, 4, 64, 5), 50));
    Insert(std::make_unique<ui::HistoryButton>(Rect(64, 4, 67, 5), artistLine, historyArtists));
    Insert(std::make_unique<ui::Label>(Rect(2, 4, 9, 5), "Artist"));
    Insert(std::make_unique<ui::Button>(Rect(45, 7, 55, 9), "~F~ind", cmFindAlbumGo));
    Insert(std::make_unique<ui::Button>(Rect(56, 7, 66, 9), "~C~ancel", ui::cmCancel));
    albumLine->Select();
}

void FindAlbumDialog::CommandHandle(ui::Event& ev) {
    if (!ev.IsCommand(cmFindAlbumGo)) return;
    ev.Consume(this);
    Find();
}

void FindAlbumDialog::Find() {
    std::array<uint8_t, 2 * CountedString<50>::storedSize> bytes{};
    FormGet(bytes);
    albumName = CountedString<50>::Decode(bytes.data());
    artist = CountedString<50>::Decode(bytes.data() + CountedString<50>::storedSize);
    // Album filled gives index 1, Artist alone gives 2, and two empty lines keep the number of the
    // last search. The number is stored before the search runs, so it also holds after a search
    // that finds nothing.
    search.keyNumber = FindIndexChoose({!albumName.Empty(), !artist.Empty()}, search.keyNumber);
    keptRecord = AlbumRecord();
    keptRecord.albumName = albumName;
    keptRecord.artist = artist;
    if (!FindSearch(AlbumTable, search, RecordKey(keptRecord, search.keyNumber))) return;

    AlbumHandOver.albumName = albumName;
    AlbumHandOver.artist = artist;
    AlbumHandOver.keyNumber = static_cast<uint16_t>(search.keyNumber);
    AlbumHandOver.recordNumber = search.recordNumber;
    AlbumHandOver.searchMode = 1;
    // The application is fetched and AlbumHandOver filled before CloseWindow; nothing of this
    // window is used after it.
    ui::Application* app = ApplicationGet();
    CloseWindow();
    if (app) ui::Group::MessageSend(app, ui::EventKind::broadcast, cmShowAlbumInfo);
}

FindAlbumDialog* FindAlbumOpen(ui::Desktop& desktop) {
    if (ui::View* open = CatalogWindowRaise(desktop, cmProbeFindAlbum))
        return dynamic_cast<FindAlbumDialog*>(open);
    return desktop.Insert(std::make_unique<FindAlbumDialog>());
}
