/*
 * Refuses an empty text when the line is asked with its own check command, and leaves the user on
 * that line. The two derived classes only supply the command and the advice.
 */
#include "catalog/windows/required_input_line.h"

#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_messages.h"

// `advice` is kept as a view, so its text must outlive the line; the string literals passed below
// do.
RequiredInputLine::RequiredInputLine(const ui::Rect& bounds, int maxLength, uint16_t checkCommand,
                                     std::string_view advice)
    : ArticleInputLine(bounds, maxLength), checkCommand_(checkCommand), advice_(advice) {}

bool RequiredInputLine::Valid(uint16_t command) {
    if (command != checkCommand_ || !Text().empty()) return true;
    ErrorBeep();
    InformationShow({"Incomplete Entry", advice_});
    Focus();
    return false;
}

SongFieldInputLine::SongFieldInputLine(const ui::Rect& bounds, int maxLength)
    : RequiredInputLine(bounds, maxLength, cmCheckSongFields, "Please Enter All Information") {}

AlbumFieldInputLine::AlbumFieldInputLine(const ui::Rect& bounds, int maxLength)
    : RequiredInputLine(bounds, maxLength, cmCheckAlbumFields, "Album and Artist Info Needed") {}
