// The Song Found browser: one song of an index at a time, walked in key
// order with Prev and Next, removed, edited, or handed to the album window
// with Detail. Several browsers may be open, each with its own position; a
// browser opens with empty fields and fills them when its start broadcast
// reads the song hand-over.
//
// Before it changes anything, the browser reads the song's slot again and
// compares it with the copy it shows: a song another window changed or
// removed is shown as it is stored now and left alone. After Rebuild
// Databases it finds its song again under the song's new record number, or
// stands outside the index when the song is gone.
#pragma once

#include "catalog/records/catalog_records.h"
#include "catalog/windows/browse_position.h"
#include "catalog/windows/catalog_dialog.h"
#include "catalog/windows/song_form_data.h"

class SongFieldInputLine;

class SongFoundDialog : public CatalogDialog {
  public:
    SongFoundDialog();

    SongRecord keptRecord;  // as last read from the table
    SongFormData formData;  // as last shown from keptRecord
    BrowsePosition position;
    bool directionForward = true;

  protected:
    void CommandHandle(ui::Event& ev) override;

  private:
    void Start();
    void Show();
    void FormShow(const SongRecord& record);
    // Shows what the slot holds now, after a change found it no longer held
    // the song shown, and stands on it for the next step.
    void StoredShow(const SongRecord& stored);
    void Step(int direction);
    void TablesRebuilt();
    void Remove();
    void Edit();
    void Detail();
};

// Opens a new browser on the desktop and starts it from the song hand-over.
SongFoundDialog* SongFoundOpen(ui::Desktop& desktop);
