/*
 * Builds the track list window and fills it from the song table. TracksOpen closes the earlier
 * list through the probe that TrackListViewer answers, reads the tracks, and puts the window on
 * the desktop only once its viewer holds every line.
 */
#include "catalog/windows/tracks_window.h"

#include <memory>

#include "catalog/records/album_tracks.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_dialog.h"
#include "catalog/windows/catalog_messages.h"
#include "catalog/windows/catalog_tables.h"
#include "platform/terminal/key_codes.h"
#include "ui/commands.h"
#include "ui/scroll_bar.h"

namespace {

// Content width: wider than any song name.
constexpr int listColumns = 80;

}  // namespace

TrackListViewer::TrackListViewer(const ui::Rect& bounds, ui::ScrollBar* horizontal,
                                 ui::ScrollBar* vertical)
    : TextLineViewer(bounds, horizontal, vertical) {
    // As many rows as there are lines, so every song can be brought into view.
    LimitsSet(listColumns, 0, true);
}

void TrackListViewer::HandleEvent(ui::Event& ev) {
    TextLineViewer::HandleEvent(ev);
    // Consuming the broadcast with this viewer as the answerer is what tells the sender that a
    // list is open.
    if (ev.IsBroadcast(cmProbeTracks)) ev.Consume(this);
}

TracksWindow::TracksWindow() : ui::Window(ui::Rect(40, 1, 70, 21), "Tracks", 0) {
    helpContext = hcTracks;
    ui::ScrollBar* vertical = ui::StandardScrollBarAdd(*this, true, true);
    ui::ScrollBar* horizontal = ui::StandardScrollBarAdd(*this, false, true);
    viewer_ =
        Insert(std::make_unique<TrackListViewer>(Extent().Grown(-2, -1), horizontal, vertical));
}

void TracksWindow::HandleEvent(ui::Event& ev) {
    // Rewritten before the base class sees it, so Esc takes the same path as any close command.
    if (ev.IsKey(keys::esc)) ev = ui::Event::Command(ui::cmWindowClose);
    ui::Window::HandleEvent(ev);
}

TracksWindow* TracksOpen(ui::Desktop& desktop, const AlbumRecord& shown) {
    // Done before the read, so a failed read or an album without songs also leaves no list open.
    CatalogWindowClose(desktop, cmProbeTracks);
    auto window = std::make_unique<TracksWindow>();
    const AlbumTrackList tracks = AlbumTracks(SongTable, shown);
    // Tested before albumNamed, since a read that broke off cannot prove that the album has no
    // songs. Either early return destroys the window, still owned here.
    if (!tracks.complete) {
        ErrorBeep();
        ErrorShow({"Unable to read Song database!"});
        return nullptr;
    }
    if (!tracks.albumNamed) {
        ErrorBeep();
        InformationShow({"No Tracks for this Album"});
        return nullptr;
    }
    TrackListViewer* viewer = window->Viewer();
    viewer->LineAdd(shown.albumName.Text());
    viewer->LineAdd("");
    for (const std::string& name : tracks.names) viewer->LineAdd(name);
    return desktop.Insert(std::move(window));
}
