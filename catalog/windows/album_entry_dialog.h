// The Album Entry window: new albums typed in one after the other. Save
// stores the album and empties the fields for the next one; FastAdd stores
// songs of the album shown, whether the album is saved yet or not. At most
// one Album Entry window is open; it may stand beside Album Information.
#pragma once

#include "catalog/windows/album_dialog.h"

class AlbumEntryDialog : public AlbumDialog {
  public:
    AlbumEntryDialog();
};

// Opens the Album Entry window, or brings the open one to the front.
AlbumEntryDialog* AlbumEntryOpen(ui::Desktop& desktop);
