/*
 * Builds the menu tree and the status-line items as fresh values on each call. Both tie keys to
 * the same command numbers, which the application later looks up in its command table or leaves to
 * the framework. F2 to F5 and F10 stand in both lists, so a changed key has to be changed in each,
 * and in the padded key name inside the menu text as well.
 */
#include "app/app_menus.h"

#include "app/app_commands.h"
#include "platform/terminal/key_codes.h"
#include "ui/commands.h"

using ui::MenuItem;

// The letter between tildes is marked once per menu: Find Song has F, so Find Album marks its i. A
// key of 0 means the entry has no shortcut of its own.
std::vector<MenuItem> CatalogMenuTree() {
    return {
        MenuItem::Submenu(
            "~P~rogram",
            {
                MenuItem::Entry("~A~bout Cadenzo", cmAbout, 0, hcAbout),
                MenuItem::Separator(),
                MenuItem::Entry("~F~ile Information", cmFileInfo, 0, hcFileInfoEntry),
                MenuItem::Entry("~D~os Shell", cmDosShell, 0, hcDosShell),
                MenuItem::Separator(),
                MenuItem::Entry("E~x~it Program  F10", ui::cmQuit, keys::F(10), hcExit),
            }),
        MenuItem::Submenu(
            "~E~dit",
            {
                MenuItem::Entry("~S~ong Entry      F2", cmSongEntry, keys::F(2), hcSongEntryEntry),
                MenuItem::Entry("~F~ind Song       F3", cmFindSong, keys::F(3), hcFindSongEntry),
                MenuItem::Separator(),
                MenuItem::Entry("~A~lbum Entry     F4", cmAlbumEntry, keys::F(4),
                                hcAlbumEntryEntry),
                MenuItem::Entry("F~i~nd Album      F5", cmFindAlbum, keys::F(5), hcFindAlbumEntry),
            }),
        MenuItem::Submenu("~R~eports",
                          {
                              MenuItem::Entry("~1~. Song List", cmSongList, 0, hcSongList),
                              MenuItem::Entry("~2~. Album List", cmAlbumList, 0, hcAlbumList),
                              MenuItem::Entry("~3~. Album Detail", cmAlbumDetail, 0, hcAlbumDetail),
                          }),
        MenuItem::Submenu(
            "~O~ptions",
            {
                MenuItem::Entry("~R~ebuild Databases", cmRebuild, 0, hcRebuildEntry),
                MenuItem::Separator(),
                MenuItem::Entry("~C~hange Screen Size", cmScreenSize, 0, hcScreenSize),
                MenuItem::Entry("~P~rinter Setup", cmPrinterSetup, 0, hcPrinterSetup),
                MenuItem::Entry("~M~odify Colors", cmColors, 0, hcColorsEntry),
                MenuItem::Entry("~S~ave Options", cmSaveOptions, 0, hcSaveOptions),
            }),
    };
}

std::vector<ui::StatusDef> CatalogStatusDefs() {
    ui::StatusDef all;
    // One definition spans the whole 16-bit range of help contexts, so the same items show
    // whatever context a command sets, even one as high as hcDosShell.
    all.minContext = 0;
    all.maxContext = 65535;
    all.items = {
        {"~F1~ Help", keys::F(1), ui::cmHelp},
        {"~F2~ Song Entry", keys::F(2), cmSongEntry},
        {"~F3~ Find Song", keys::F(3), cmFindSong},
        {"~F4~ Album Entry", keys::F(4), cmAlbumEntry},
        {"~F5~ Find Album", keys::F(5), cmFindAlbum},
        {"~F10~ Exit", keys::F(10), ui::cmQuit},
    };
    return {all};
}
