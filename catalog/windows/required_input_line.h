// The required fields of the catalogue windows: article lines that refuse an
// empty text when their window checks its fields with their own command
// (cmCheckSongFields for songs, cmCheckAlbumFields for albums). The refusal
// beeps, tells the user which information is missing and puts the focus on
// the empty line. Every other query finds them valid.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalog/windows/article_input_line.h"

class RequiredInputLine : public ArticleInputLine {
  public:
    RequiredInputLine(const ui::Rect& bounds, int maxLength, uint16_t checkCommand,
                      std::string_view advice);

    bool Valid(uint16_t command) override;

  private:
    uint16_t checkCommand_;
    std::string_view advice_;
};

// Name, Artist and Album of the song windows.
class SongFieldInputLine : public RequiredInputLine {
  public:
    SongFieldInputLine(const ui::Rect& bounds, int maxLength);
};

// Album Name and Artist of the album windows.
class AlbumFieldInputLine : public RequiredInputLine {
  public:
    AlbumFieldInputLine(const ui::Rect& bounds, int maxLength);
};
