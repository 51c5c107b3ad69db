// Fast Add: a small modal window that stores songs of one album by their
// titles alone. The album's name and artist are copied when the window opens
// and stay fixed while it runs, whatever happens to the album window. Enter
// stores the title typed as a song of that album (after the article rule)
// and empties the line for the next one; a title already on an album of that
// name is refused with "Information already exists!" and emptied too; an
// empty line only beeps. Esc, Close and the frame's close icon end it.
#pragma once

#include "catalog/records/catalog_records.h"
#include "ui/dialog.h"

namespace ui {
class InputLine;
}

class FastAddDialog : public ui::Dialog {
  public:
    explicit FastAddDialog(const AlbumRecord& album);

    // Album and Artist preset from the album, Name the last title taken.
    SongRecord keptRecord;

    ui::InputLine* SongLine() const { return songLine_; }

    void HandleEvent(ui::Event& ev) override;

  private:
    void SongAdd();

    ui::InputLine* songLine_ = nullptr;
};

// Runs Fast Add for the album's name and artist modally in `host` (the
// desktop) until it ends.
void FastAddRun(ui::Group& host, const AlbumRecord& album);
