// The framework's own screen: a buffer of cells that the views draw into,
// and the copy of what the terminal shows. Flushing sends only the cells that
// differ; a full repaint sends every one.
#pragma once

#include <vector>

#include "platform/terminal/cell.h"
#include "platform/terminal/terminal_backend.h"
#include "ui/geometry.h"

namespace ui {

class View;
using platform::Cell;

class Screen {
  public:
    Screen(int columns, int rows);

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    Rect Extent() const { return {0, 0, columns_, rows_}; }
    // A new size; the contents are cleared and the next flush sends every cell.
    void Resize(int columns, int rows);

    Cell& At(int col, int row) { return cells_[row * columns_ + col]; }
    const Cell& At(int col, int row) const { return cells_[row * columns_ + col]; }
    // The view that drew a cell last (to hide the cursor of a covered view).
    const View* OwnerAt(int col, int row) const { return owners_[row * columns_ + col]; }
    void OwnerSet(int col, int row, const View* v) { owners_[row * columns_ + col] = v; }
    void Clear(Cell fill = {});

    // Send the cells that changed since the last flush, place the cursor,
    // and flush the terminal. Returns the number of cells sent.
    size_t Flush(platform::TerminalBackend& terminal, Point cursor, platform::CursorShape shape);
    // The next flush sends every cell and the terminal forgets what it shows.
    void Invalidate(platform::TerminalBackend& terminal);

  private:
    int columns_;
    int rows_;
    std::vector<Cell> cells_;
    std::vector<Cell> shown_;
    std::vector<const View*> owners_;
    bool allDirty_ = true;
};

}  // namespace ui
