// The handlers of the program's commands: the catalogue windows it opens and
// the small commands of the Program and Options menus.
#pragma once

class CatalogApp;

// Commands 202 and 203: Song Entry and Find Song.
void SongEntryCommand(CatalogApp& app);
void FindSongCommand(CatalogApp& app);
// Commands 204 and 224: Album Entry and Find Album.
void AlbumEntryCommand(CatalogApp& app);
void FindAlbumCommand(CatalogApp& app);
// Broadcast 223: the Album Information window on the album hand-over.
void AlbumInfoShow(CatalogApp& app);
// Command 200: the About box.
void AboutBoxShow(CatalogApp& app);
// Command 201: the record counts of both tables.
void FileInformationShow(CatalogApp& app);
// Command 208: a command shell, with the tables left open.
void DosShellCommand(CatalogApp& app);
// Command 209: between 25 and 50 rows.
void ScreenSizeToggle(CatalogApp& app);
// Command 238: the colour dialog on the palette in use.
void ColorsModify(CatalogApp& app);
// Command 235.
void OptionsSave(CatalogApp& app);
// Command 237, also offered by start-up when a table needs it.
void RebuildDatabases(CatalogApp& app);
// Commands 205 to 207: the song list, album list and album detail reports.
void SongListCommand(CatalogApp& app);
void AlbumListCommand(CatalogApp& app);
void AlbumDetailCommand(CatalogApp& app);
// Command 234: Printer Information and its codes dialogs.
void PrinterSetupCommand(CatalogApp& app);
