// The track list of an album: a window of its own at (40, 1)-(70, 21) on the
// desktop, moved, resized, zoomed and closed as any window (and with Esc),
// listing the album's name, an empty line and the name of every song of the
// album (see album_tracks.h) as they were when it opened. Its viewer scrolls
// with the bars and the scrolling keys through every line, however many
// songs there are. At most one list is open: the next Tracks command, from
// whichever album window, closes it and opens a new one. It lives on its
// own, not with the album window that opened it.
#pragma once

#include <cstdint>

#include "catalog/records/catalog_records.h"
#include "ui/desktop.h"
#include "ui/text_line_viewer.h"
#include "ui/window.h"

// The help topic of the track list.
inline constexpr uint16_t hcTracks = 1006;

// The viewer of the track list; it answers the list's probe (cmProbeTracks).
class TrackListViewer : public ui::TextLineViewer {
  public:
    TrackListViewer(const ui::Rect& bounds, ui::ScrollBar* horizontal, ui::ScrollBar* vertical);

    void HandleEvent(ui::Event& ev) override;
};

class TracksWindow : public ui::Window {
  public:
    TracksWindow();

    TrackListViewer* Viewer() const { return viewer_; }

    // Esc closes the list, as the close icon does: no other key of the
    // program closes a window.
    void HandleEvent(ui::Event& ev) override;

  private:
    TrackListViewer* viewer_ = nullptr;
};

// Closes the open track list, then opens the list of the album `shown` (its
// name and artist as the album window shows them) on the desktop. When no
// song names the album: "No Tracks for this Album", and no window (null).
TracksWindow* TracksOpen(ui::Desktop& desktop, const AlbumRecord& shown);
