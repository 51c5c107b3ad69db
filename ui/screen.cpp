// The cell buffer and the flush that sends only changed cells.
#include "ui/screen.h"

namespace ui {

Screen::Screen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(columns * rows),
      shown_(columns * rows),
      owners_(columns * rows, nullptr) {}

// The old contents are dropped. allDirty_ is needed because the blank buffers now match each
// other, and a comparison alone would send nothing.
void Screen::Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    cells_.assign(columns * rows, Cell{});
    shown_.assign(columns * rows, Cell{});
    owners_.assign(columns * rows, nullptr);
    allDirty_ = true;
}

void Screen::Clear(Cell fill) {
    std::fill(cells_.begin(), cells_.end(), fill);
    std::fill(owners_.begin(), owners_.end(), nullptr);
}

// Sends each run of changed cells in a row as one write and returns the number of cells sent. If
// cells 3, 4 and 7 differ, it writes two cells at 3 and one at 7.
size_t Screen::Flush(platform::TerminalBackend& terminal, Point cursor,
                     platform::CursorShape shape) {
    size_t sent = 0;
    for (int y = 0; y < rows_; ++y) {
        const int base = y * columns_;
        int x = 0;
        while (x < columns_) {
            if (!allDirty_ && cells_[base + x] == shown_[base + x]) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < columns_ && (allDirty_ || !(cells_[base + end] == shown_[base + end])))
                ++end;
            terminal.CellsWrite(x, y, std::span<const Cell>(&cells_[base + x], end - x));
            // shown_ has to follow what was sent, as the next flush compares against it.
            for (int i = x; i < end; ++i) shown_[base + i] = cells_[base + i];
            sent += end - x;
            x = end;
        }
    }
    allDirty_ = false;
    terminal.CursorPlace(cursor.x, cursor.y, shape);
    terminal.Flush();
    return sent;
}

void Screen::Invalidate(platform::TerminalBackend& terminal) {
    // The next Flush then sends every cell, whatever shown_ holds.
    allDirty_ = true;
    terminal.RepaintAll();
}

}  // namespace ui
