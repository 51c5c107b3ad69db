// The Find Song window: a name, an artist or an album (or the beginning of
// one) positions a new Song Found browser on the first song at or after it
// in the index of the first field filled in. With every field empty the
// window searches its previous index again (none in a new window).
#pragma once

#include "catalog/records/catalog_records.h"
#include "catalog/windows/browse_position.h"
#include "catalog/windows/catalog_dialog.h"
#include "catalog/windows/song_form_data.h"

class ArticleInputLine;

class FindSongDialog : public CatalogDialog {
  public:
    FindSongDialog();

    SongFormData formData;
    SongRecord keptRecord;  // builds the search key
    // The index of the last search (0: none yet) and the entry it found.
    BrowsePosition search;

    ArticleInputLine* NameLine() const { return nameLine_; }

  protected:
    void CommandHandle(ui::Event& ev) override;

  private:
    void Find();

    ArticleInputLine* nameLine_ = nullptr;
};

// Opens the Find Song window, or brings the open one to the front.
FindSongDialog* FindSongOpen(ui::Desktop& desktop);
