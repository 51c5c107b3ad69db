// Commands 202, 203, 204 and 224: the song and album windows, opened on the
// desktop or brought to the front when one is open already; and the broadcast
// 223, which opens Album Information in place of the one open.
#include "app/catalog_app.h"
#include "app/utility_commands.h"
#include "catalog/windows/album_entry_dialog.h"
#include "catalog/windows/album_info_dialog.h"
#include "catalog/windows/find_album_dialog.h"
#include "catalog/windows/find_song_dialog.h"
#include "catalog/windows/song_entry_dialog.h"
#include "ui/desktop.h"

void SongEntryCommand(CatalogApp& app) {
    app.songEntryWindow = SongEntryOpen(*app.DesktopGet());
}

void FindSongCommand(CatalogApp& app) {
    app.findSongWindow = FindSongOpen(*app.DesktopGet());
}

void AlbumEntryCommand(CatalogApp& app) {
    app.albumEntryWindow = AlbumEntryOpen(*app.DesktopGet());
}

void FindAlbumCommand(CatalogApp& app) {
    app.findAlbumWindow = FindAlbumOpen(*app.DesktopGet());
}

void AlbumInfoShow(CatalogApp& app) {
    app.albumInfoWindow = AlbumInfoOpen(*app.DesktopGet());
}
