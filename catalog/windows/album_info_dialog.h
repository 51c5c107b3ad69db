// The Album Information browser: one album with all its details, walked in
// the order of an album index with Prev and Next (commands 8 and 7, taken
// before the desktop would switch windows), edited, deleted, listed with its
// Tracks, and given more songs with Fast Add. Only one is open: opening
// another closes it. It opens empty and fills itself when its start
// broadcast reads the album hand-over: positioned at or after the values
// Find Album searched, or looked up exactly by name and artist for the
// Detail of a song. When that album is not stored the window shows the
// song's album name and artist with empty details, has no current record,
// and Edit stores what it shows as a new album (Save).
//
// The window keeps its own position in its index and puts the engine back
// onto it before each step. Before it changes anything it reads the album's
// slot again and compares it with the copy it shows: an album another window
// changed or removed is shown as it is stored now and left alone. A rename by
// Edit is carried over to the songs of the album; songs that could not follow
// are counted and reported. Delete removes the album the window is on and
// leaves its songs alone. After Rebuild Databases the window finds its album
// again under its new record number.
#pragma once

#include "catalog/records/catalog_changes.h"
#include "catalog/windows/album_dialog.h"
#include "catalog/windows/browse_position.h"
#include "ui/view_ref.h"

class TracksWindow;

class AlbumInfoDialog : public AlbumDialog {
  public:
    AlbumInfoDialog();

    // keptRecord: as last read from the table; formData: as last shown.
    BrowsePosition position;  // recordNumber 0: no current record
    bool directionForward = true;
    // The values shown were read from the table (or an Edit was made); false
    // after a Detail that found no album.
    bool albumFound = false;
    // The track list this window opened last.
    ui::ViewRef<TracksWindow> tracksWindow;

  protected:
    void CommandHandle(ui::Event& ev) override;

  private:
    void Start();
    void Show();
    void FormShow(const AlbumRecord& record);
    // Shows what the slot holds now, after a change found it no longer held
    // the album shown, and stands on it for the next step.
    void StoredShow(const AlbumRecord& stored);
    void Step(int direction);
    void TablesRebuilt();
    void Edit();
    void RenameReport(const RenameCarryResult& carried);
    void Delete();
    void Tracks();
};

// Closes an open Album Information window, opens a new one on the desktop
// and starts it from the album hand-over.
AlbumInfoDialog* AlbumInfoOpen(ui::Desktop& desktop);
