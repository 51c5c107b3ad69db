// The fields of the album windows, shared by Album Entry and Album
// Information at the same places: Album Name and Artist (required, 50 each,
// with the article rule), Label (25), Release date (8, digits and "/"),
// Category (15), the six media check boxes and three comment lines (40
// each), with history lists 200 to 203 for name, artist, label and category.
// The fields are created in that order, which is the Tab order and the order
// of the window's values (AlbumFormData).
//
// Both windows answer Save (cmAlbumSave) and Fast Add (cmAlbumFastAdd) the
// same way. Save checks the fields (cmCheckAlbumFields and the date), stores
// the album with its two index entries and empties the fields, also when an
// album of that name by that artist exists already ("Information already
// exists!"). Fast Add checks the fields the same way and opens the Fast Add
// window on the values as shown, stored or not.
#pragma once

#include <cstdint>
#include <string>

#include "catalog/records/catalog_records.h"
#include "catalog/windows/album_form_data.h"
#include "catalog/windows/catalog_dialog.h"

class AlbumFieldInputLine;
class DateInputLine;

namespace ui {
class CheckBoxes;
}

inline constexpr int historyAlbumTitles = 200;
inline constexpr int historyAlbumArtists = 201;
inline constexpr int historyLabels = 202;
inline constexpr int historyCategories = 203;

class AlbumDialog : public CatalogDialog {
  public:
    AlbumRecord keptRecord;
    AlbumFormData formData;

    AlbumFieldInputLine* NameLine() const { return nameLine_; }
    DateInputLine* DateLine() const { return dateLine_; }
    ui::CheckBoxes* MediaBoxes() const { return media_; }

  protected:
    // `width` columns by 19 rows; the fields are inserted, the buttons are
    // the window's own.
    AlbumDialog(int width, std::string title, uint16_t helpContext, uint16_t probe);

    // Save and Fast Add; a window with commands of its own handles them
    // after calling this, when it left the event unconsumed.
    void CommandHandle(ui::Event& ev) override;

    void Save();
    void FastAdd();

  private:
    AlbumFieldInputLine* nameLine_ = nullptr;
    DateInputLine* dateLine_ = nullptr;
    ui::CheckBoxes* media_ = nullptr;
};
