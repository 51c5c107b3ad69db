#include "app/command_table.h"

#include "app/app_commands.h"
#include "app/catalog_app.h"
#include "app/utility_commands.h"

namespace {

// Handlers still to come: album windows (204, 224).
constexpr CommandEntry commandTable[] = {
    {cmAbout, AboutBoxShow},         {cmFileInfo, FileInformationShow},
    {cmSongEntry, SongEntryCommand}, {cmFindSong, FindSongCommand},
    {cmAlbumEntry, nullptr},         {cmSongList, SongListCommand},
    {cmAlbumList, AlbumListCommand}, {cmAlbumDetail, AlbumDetailCommand},
    {cmDosShell, DosShellCommand},   {cmScreenSize, ScreenSizeToggle},
    {cmFindAlbum, nullptr},          {cmPrinterSetup, PrinterSetupCommand},
    {cmSaveOptions, OptionsSave},    {cmRebuild, RebuildDatabases},
    {cmColors, ColorsModify},
};

}  // namespace

std::span<const CommandEntry> CommandTable() {
    return commandTable;
}

CommandHandler CommandHandlerFind(std::uint16_t command) {
    for (const CommandEntry& e : CommandTable())
        if (e.command == command) return e.handler;
    return nullptr;
}
