// The three lines of the song windows with their labels, at the same places
// in every song window: Name, Artist and Album, 50 characters each, with
// history lists 110, 111 and 112 where the window offers them. The labels
// are plain texts, not attached to their lines. The lines are created in
// this order, which is the Tab order and the order of the window's values.
#pragma once

#include <memory>

#include "ui/group.h"
#include "ui/history_button.h"
#include "ui/label.h"

inline constexpr int historySongNames = 110;
inline constexpr int historyArtists = 111;
inline constexpr int historyAlbumNames = 112;

template <class Line>
struct SongFieldLines {
    Line* name = nullptr;
    Line* artist = nullptr;
    Line* album = nullptr;
};

template <class Line>
SongFieldLines<Line> SongFieldsInsert(ui::Group& window, bool withHistory) {
    struct Field {
        int row;
        int labelLeft;
        const char* label;
        int history;
    };
    const Field fields[] = {
        {2, 4, "Name", historySongNames},
        {4, 2, "Artist", historyArtists},
        {6, 3, "Album", historyAlbumNames},
    };
    Line* lines[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Field& f = fields[i];
        lines[i] = window.Insert(std::make_unique<Line>(ui::Rect(12, f.row, 64, f.row + 1), 50));
        if (withHistory)
            window.Insert(std::make_unique<ui::HistoryButton>(ui::Rect(64, f.row, 67, f.row + 1),
                                                              lines[i], f.history));
        window.Insert(
            std::make_unique<ui::Label>(ui::Rect(f.labelLeft, f.row, 9, f.row + 1), f.label));
    }
    return {lines[0], lines[1], lines[2]};
}
