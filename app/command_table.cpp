/*
 * Maps command numbers to the functions that carry them out. The lookup takes the first matching
 * row and gives null for a number without one, which the caller tests before calling.
 */
#include "app/command_table.h"

#include "app/app_commands.h"
#include "app/catalog_app.h"
#include "app/utility_commands.h"

namespace {

// cmPrinterCodes has no row, so the application's handler leaves it unconsumed.
constexpr CommandEntry commandTable[] = {
    {cmAbout, AboutBoxShow},           {cmFileInfo, FileInformationShow},
    {cmSongEntry, SongEntryCommand},   {cmFindSong, FindSongCommand},
    {cmAlbumEntry, AlbumEntryCommand}, {cmSongList, SongListCommand},
    {cmAlbumList, AlbumListCommand},   {cmAlbumDetail, AlbumDetailCommand},
    {cmDosShell, DosShellCommand},     {cmScreenSize, ScreenSizeToggle},
    {cmFindAlbum, FindAlbumCommand},   {cmPrinterSetup, PrinterSetupCommand},
    {cmSaveOptions, OptionsSave},      {cmRebuild, RebuildDatabases},
    {cmColors, ColorsModify},
};

}  // namespace

// The span views a static array and stays valid throughout the run.
std::span<const CommandEntry> CommandTable() {
    return commandTable;
}

CommandHandler CommandHandlerFind(std::uint16_t command) {
    for (const CommandEntry& e : CommandTable())
        if (e.command == command) return e.handler;
    return nullptr;
}
