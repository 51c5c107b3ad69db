// Commands 202 and 203: the song windows, opened on the desktop or brought to
// the front when one is open already.
#include "app/catalog_app.h"
#include "app/utility_commands.h"
#include "catalog/windows/find_song_dialog.h"
#include "catalog/windows/song_entry_dialog.h"
#include "ui/desktop.h"

void SongEntryCommand(CatalogApp& app) {
    app.songEntryWindow = SongEntryOpen(*app.DesktopGet());
}

void FindSongCommand(CatalogApp& app) {
    app.findSongWindow = FindSongOpen(*app.DesktopGet());
}
