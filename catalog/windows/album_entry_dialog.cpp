/*
 * Adds the buttons of the entry window to the shared album fields; Save and FastAdd need no
 * handler here, because the base class answers their commands.
 */
#include "catalog/windows/album_entry_dialog.h"

#include <memory>

#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/required_input_line.h"
#include "ui/button.h"
#include "ui/commands.h"

AlbumEntryDialog::AlbumEntryDialog() : AlbumDialog(71, "Album Entry", 26, cmProbeAlbumEntry) {
    Insert(std::make_unique<ui::Button>(ui::Rect(33, 16, 44, 18), "~F~astAdd", cmAlbumFastAdd));
    Insert(std::make_unique<ui::Button>(ui::Rect(45, 16, 55, 18), "~S~ave", cmAlbumSave));
    Insert(std::make_unique<ui::Button>(ui::Rect(56, 16, 65, 18), "~C~lose", ui::cmCancel));
    NameLine()->Select();
}

AlbumEntryDialog* AlbumEntryOpen(ui::Desktop& desktop) {
    // The open window is found by its probe command, and the cast gives null if that view is of
    // another type.
    if (ui::View* open = CatalogWindowRaise(desktop, cmProbeAlbumEntry))
        return dynamic_cast<AlbumEntryDialog*>(open);
    return desktop.Insert(std::make_unique<AlbumEntryDialog>());
}
