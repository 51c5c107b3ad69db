// The Song Entry window: songs typed in one after the other. Save stores the
// song with its three index entries and empties the fields for the next one,
// the focus back on Name; a song whose name is already on that album is
// refused with "Information already exists!" and the fields are emptied too.
// There is no default button: Enter in a field does nothing.
#pragma once

#include "catalog/records/catalog_records.h"
#include "catalog/windows/catalog_dialog.h"
#include "catalog/windows/song_form_data.h"

class SongFieldInputLine;

class SongEntryDialog : public CatalogDialog {
  public:
    SongEntryDialog();

    // The record being added, and the values taken from the lines.
    SongRecord keptRecord;
    SongFormData formData;

    SongFieldInputLine* NameLine() const { return nameLine_; }

  protected:
    void CommandHandle(ui::Event& ev) override;

  private:
    void Save();

    SongFieldInputLine* nameLine_ = nullptr;
};

// Opens the Song Entry window, or brings the open one to the front.
SongEntryDialog* SongEntryOpen(ui::Desktop& desktop);
