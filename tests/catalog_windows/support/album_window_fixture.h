// Both catalogue tables with a headless application in front of them that
// opens Album Information on its broadcast (as the program does), and
// helpers to fill the album table, read back what the tables hold, judge
// them sound, and drive the album windows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "catalog/windows/album_form_data.h"
#include "tests/catalog_windows/support/song_window_fixture.h"

class AlbumWindowTest : public SongWindowTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    RecordNumber AlbumAdd(const std::string& name, const std::string& artist,
                          const std::string& label = "");
    AlbumRecord AlbumAt(RecordNumber number);
    std::vector<KeyEntry> AlbumEntries(int keyNumber);
    int AlbumCount();
    // The songs and albums in use, slot by slot.
    std::vector<std::pair<RecordNumber, SongRecord>> SongsInUse();
    std::vector<std::pair<RecordNumber, AlbumRecord>> AlbumsInUse();

    // Both tables pass the index checker and hold exactly one entry per
    // index for every record in use, and the maintenance tool's check finds
    // nothing to report.
    void ExpectSound(const std::string& where);

    // Closes both tables, keeps a copy of their files, and opens them again;
    // TablesRestore puts that copy back and opens the tables.
    void TablesKeep();
    void TablesRestore();

    // The values an album window's fields hold.
    static AlbumFormData AlbumLines(const ui::View& window);
    // Fills an album window's fields (and the media boxes) without moving
    // the focus.
    static void AlbumLinesSet(ui::Group& window, const AlbumFormData& values);

    // Closes the message box on top, if one is running, with `answer`
    // (cancel for information and error boxes), and notes its text in
    // `boxes`. Scripted: it runs when the framework next waits for input.
    void BoxAnswer(uint16_t answer = ui::cmCancel);

    // Both tables closed and opened again (as at the next start: an
    // operation a failure left unfinished is rolled back).
    void TablesOpen();
    void TablesClose();

    // How often the application opened Album Information.
    int albumInfoOpened = 0;

  private:
    std::string keptDir_;
};
