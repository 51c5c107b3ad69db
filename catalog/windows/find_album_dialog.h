// The Find Album window: an album name (with or without its artist) or an
// artist alone, or the beginning of one, positions a new Album Information
// window on the first album at or after it, in the name index when Album is
// filled in, else in the artist index. With both lines empty the window
// searches its previous index again (none in a new window). The lines share
// their history lists with the song windows' artists and album names.
#pragma once

#include "catalog/records/catalog_records.h"
#include "catalog/windows/browse_position.h"
#include "catalog/windows/catalog_dialog.h"

class FindAlbumDialog : public CatalogDialog {
  public:
    FindAlbumDialog();

    // The two values as taken: AlbumName and Artist.
    CountedString<50> albumName;
    CountedString<50> artist;
    AlbumRecord keptRecord;  // builds the search key
    // The index of the last search (0: none yet) and the entry it found.
    BrowsePosition search;

  protected:
    void CommandHandle(ui::Event& ev) override;

  private:
    void Find();
};

// Opens the Find Album window, or brings the open one to the front.
FindAlbumDialog* FindAlbumOpen(ui::Desktop& desktop);
