/*
 * Lays out the album fields and carries out the two commands both album windows share. The form
 * values follow the order in which the fields are inserted, so moving an insertion would pair
 * values with the wrong fields. Save takes the fields as a record, stores it and clears the window
 * unless storing failed. Fast Add passes on a copy of the shown values and leaves the window's own
 * data alone.
 */
#include "catalog/windows/album_dialog.h"

#include <memory>
#include <vector>

#include "catalog/records/catalog_changes.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_messages.h"
#include "catalog/windows/catalog_tables.h"
#include "catalog/windows/change_notice.h"
#include "catalog/windows/date_input_line.h"
#include "catalog/windows/fast_add_dialog.h"
#include "catalog/windows/required_input_line.h"
#include "ui/cluster.h"
#include "ui/history_button.h"
#include "ui/input_line.h"
#include "ui/label.h"

namespace {

// The window takes ownership of the line; the returned pointer is for later use, such as setting
// the focus.
template <class Line>
Line* LineInsert(ui::Group& window, const ui::Rect& bounds, int maxLength) {
    return window.Insert(std::make_unique<Line>(bounds, maxLength));
}

void LabelInsert(ui::Group& window, const ui::Rect& bounds, const char* text) {
    window.Insert(std::make_unique<ui::Label>(bounds, text));
}

// The button is given a pointer to its line, so the line has to be inserted first.
void HistoryInsert(ui::Group& window, const ui::Rect& bounds, ui::InputLine* line, int history) {
    window.Insert(std::make_unique<ui::HistoryButton>(bounds, line, history));
}

}  // namespace

AlbumDialog::AlbumDialog(int width, std::string title, uint16_t helpContext, uint16_t probe)
    : CatalogDialog(ui::Rect(0, 0, width, 19), std::move(title), helpContext, probe) {
    using ui::Rect;
    LabelInsert(*this, Rect(2, 2, 13, 3), "Album Name");
    nameLine_ = LineInsert<AlbumFieldInputLine>(*this, Rect(14, 2, 66, 3), 50);
    HistoryInsert(*this, Rect(66, 2, 69, 3), nameLine_, historyAlbumTitles);
    LabelInsert(*this, Rect(6, 4, 13, 5), "Artist");
    auto* artist = LineInsert<AlbumFieldInputLine>(*this, Rect(14, 4, 66, 5), 50);
    HistoryInsert(*this, Rect(66, 4, 69, 5), artist, historyAlbumArtists);
    LabelInsert(*this, Rect(2, 7, 8, 8), "Label");
    auto* label = LineInsert<ui::InputLine>(*this, Rect(9, 7, 36, 8), 25);
    HistoryInsert(*this, Rect(36, 7, 39, 8), label, historyLabels);
    LabelInsert(*this, Rect(11, 9, 25, 10), "Release date");
    dateLine_ = LineInsert<DateInputLine>(*this, Rect(26, 9, 36, 10), 8);
    LabelInsert(*this, Rect(39, 7, 48, 8), "Category");
    auto* category = LineInsert<ui::InputLine>(*this, Rect(49, 7, 66, 8), 15);
    HistoryInsert(*this, Rect(66, 7, 69, 8), category, historyCategories);
    LabelInsert(*this, Rect(42, 9, 48, 10), "Media");
    // The names must stay in bit order, because each box stands for one bit of Media: CD and
    // Cassette checked give 1 + 4 = 5.
    std::vector<std::string> media(mediaNames.begin(), mediaNames.end());
    media_ = Insert(std::make_unique<ui::CheckBoxes>(Rect(49, 9, 66, 15), std::move(media)));
    LabelInsert(*this, Rect(2, 11, 12, 12), "Comments");
    // Rows 12, 13 and 14 become comment1, comment2 and comment3.
    for (int row = 12; row < 15; ++row)
        LineInsert<ui::InputLine>(*this, Rect(3, row, 45, row + 1), 40);
}

// Other events stay unconsumed, so a derived window can call this first and then test whether
// anything is left to handle.
void AlbumDialog::CommandHandle(ui::Event& ev) {
    if (ev.IsCommand(cmAlbumSave)) {
        ev.Consume(this);
        Save();
        return;
    }
    if (ev.IsCommand(cmAlbumFastAdd)) {
        ev.Consume(this);
        FastAdd();
    }
}

void AlbumDialog::Save() {
    if (!Valid(cmCheckAlbumFields)) return;
    // Both members take the typed values before the outcome is known, so they still hold them
    // after a failed store.
    formData = FormTake<AlbumFormData>();
    keptRecord = formData.Record();

    RecordNumber number = 0;
    const ChangeOutcome outcome = AlbumStore(AlbumTable, keptRecord, number).outcome;
    ChangeNoticeShow(outcome, ChangedTable::albums);
    // After a failure nothing is stored; the values stay for another try. A
    // duplicate empties the fields as a stored album does.
    if (outcome == ChangeOutcome::failed) return;
    // Default form data has empty texts and no media bits, so setting it clears the fields;
    // keptRecord keeps the album just handled.
    formData = AlbumFormData();
    FormSet(formData.Encode());
    nameLine_->Focus();
}

void AlbumDialog::FastAdd() {
    if (!Valid(cmCheckAlbumFields)) return;
    // The window's own values stay as they are: the copy is Fast Add's.
    const AlbumFormData shown = FormTake<AlbumFormData>();
    // The new window is opened in this window's owner; without an owner the command does nothing.
    if (ui::Group* host = Owner()) FastAddRun(*host, shown.Record());
}
