// Scripted terminal for tests.
#include "platform/terminal/headless_terminal.h"

#include <algorithm>

namespace platform {

// The screen is one vector stored row by row: the cell at (col, row) has index row * columns_ +
// col. Cells start as spaces with attribute 0x07.
HeadlessTerminal::HeadlessTerminal(int columns, int rows, int colours)
    : columns_(columns), rows_(rows), colours_(colours), cells_(columns * rows) {}

void HeadlessTerminal::KeyPush(uint16_t code, uint8_t charCode, uint32_t afterMs) {
    Entry e;
    e.input.kind = InputKind::key;
    e.input.key = code;
    e.input.charCode = charCode;
    // A code below 256 given without a character serves as its own character: KeyPush(13) delivers
    // charCode 13, while a function key such as 0x0301 keeps 0.
    if (charCode == 0 && code < 256) e.input.charCode = static_cast<uint8_t>(code);
    e.afterMs = afterMs;
    Push(std::move(e));
}

void HeadlessTerminal::TextPush(std::string_view text) {
    for (unsigned char c : text) KeyPush(c, c);
}

void HeadlessTerminal::UnicodePush(char32_t codePoint) {
    Entry e;
    // A character that cannot be converted is still queued, as a refused input.
    e.input = InputFromUnicode(codePoint);
    Push(std::move(e));
}

void HeadlessTerminal::MousePush(MouseAction action, int x, int y, uint8_t buttons, uint8_t changed,
                                 uint32_t afterMs) {
    Entry e;
    e.input.kind = InputKind::mouse;
    e.input.action = action;
    e.input.x = x;
    e.input.y = y;
    e.input.buttons = buttons;
    e.input.changed = changed;
    e.afterMs = afterMs;
    Push(std::move(e));
}

void HeadlessTerminal::ClickPush(int x, int y, uint8_t button) {
    MousePush(MouseAction::press, x, y, button, button);
    MousePush(MouseAction::release, x, y, 0, button, 50);
}

void HeadlessTerminal::DoubleClickPush(int x, int y) {
    MousePush(MouseAction::press, x, y, mouseLeft, mouseLeft);
    MousePush(MouseAction::release, x, y, 0, mouseLeft, 50);
    // The second press comes 100 ms after the first: 50 ms to the release and 50 ms more.
    MousePush(MouseAction::press, x, y, mouseLeft, mouseLeft, 50);
    MousePush(MouseAction::release, x, y, 0, mouseLeft, 50);
}

void HeadlessTerminal::DragPush(int x1, int y1, int x2, int y2, uint8_t button) {
    MousePush(MouseAction::press, x1, y1, button, button);
    // No button changes during the move, so `changed` is 0 while `buttons` still holds the pressed
    // one. The pointer jumps to the end point with no positions between.
    MousePush(MouseAction::move, x2, y2, button, 0, 50);
    MousePush(MouseAction::release, x2, y2, 0, button, 50);
}

void HeadlessTerminal::ResizePush(int columns, int rows) {
    Entry e;
    e.input.kind = InputKind::resize;
    e.newColumns = columns;
    e.newRows = rows;
    Push(std::move(e));
}

void HeadlessTerminal::StepPush(std::function<void()> step) {
    Entry e;
    e.step = std::move(step);
    // A step takes no time, so inserting one leaves the spacing of the inputs around it as it was.
    e.afterMs = 0;
    Push(std::move(e));
}

Cell HeadlessTerminal::CellAt(int col, int row) const {
    // Positions off the screen read as a space with attribute 0, unlike a blank cell's 0x07.
    if (col < 0 || row < 0 || col >= columns_ || row >= rows_) return Cell{' ', 0};
    return cells_[row * columns_ + col];
}

std::string HeadlessTerminal::RowText(int row) const {
    return RowText(row, 0, columns_);
}

std::string HeadlessTerminal::RowText(int row, int col, int width) const {
    std::string s;
    // The part is cut at the right edge: on 80 columns, column 78 with width 5 gives 2 characters.
    for (int x = col; x < col + width && x < columns_; ++x)
        s += static_cast<char>(CellAt(x, row).ch);
    return s;
}

std::string HeadlessTerminal::ScreenText() const {
    std::string s;
    for (int y = 0; y < rows_; ++y) s += RowText(y) + "\n";
    return s;
}

bool HeadlessTerminal::TextFind(std::string_view text, int* col, int* row) const {
    for (int y = 0; y < rows_; ++y) {
        // Each row is searched alone, so text that wraps to the next row is not found. One byte
        // per cell makes the offset in the string the column.
        auto pos = RowText(y).find(text);
        if (pos != std::string::npos) {
            if (col) *col = static_cast<int>(pos);
            if (row) *row = y;
            return true;
        }
    }
    return false;
}

void HeadlessTerminal::CellsWrite(int col, int row, std::span<const Cell> cells) {
    if (row < 0 || row >= rows_) return;
    for (size_t i = 0; i < cells.size(); ++i) {
        int x = col + static_cast<int>(i);
        // Clipping is per cell: a run starting at column -2 still shows from its third cell on.
        // Only cells that land on the screen are counted, even if their content is unchanged.
        if (x < 0 || x >= columns_) continue;
        cells_[row * columns_ + x] = cells[i];
        ++cellsWritten_;
    }
}

void HeadlessTerminal::CursorPlace(int col, int row, CursorShape shape) {
    cursorCol_ = col;
    cursorRow_ = row;
    cursorShape_ = shape;
}

// Time moves by the script's own delays, so the timeout plays no part. Steps run on the way to the
// next real input, which is stamped with the clock reached.
TerminalInput HeadlessTerminal::InputWait(int timeoutMs) {
    (void)timeoutMs;
    bool stepped = false;
    while (!script_.empty()) {
        Entry e = std::move(script_.front());
        // The entry leaves the script before its step runs, so a step may push further entries and
        // this loop will reach them.
        script_.pop_front();
        clock_ += e.afterMs;
        if (e.step) {
            e.step();
            stepped = true;
            continue;
        }
        // The new size is in force before the input is returned, so a caller handling it already
        // reads the new Columns and Rows.
        if (e.input.kind == InputKind::resize) Resize(e.newColumns, e.newRows);
        e.input.timeMs = clock_;
        return e.input;
    }
    // A script that ends with a step ends quietly once; waiting again fails.
    if (stepped) return TerminalInput{};
    throw HeadlessScriptEnded();
}

bool HeadlessTerminal::InputPending() {
    return !script_.empty();
}

void HeadlessTerminal::Suspend() {
    suspended_ = true;
    ++suspendCount_;
}

void HeadlessTerminal::Resume() {
    suspended_ = false;
}

bool HeadlessTerminal::SizeRequest(int columns, int rows) {
    sizeRequests_.push_back({columns, rows});
    if (!sizeRequestsAllowed_) return false;
    // An ignored request still reports success but queues nothing, so a following SizeAwait finds
    // no resize unless the script already starts with one.
    if (sizeRequestsIgnored_) return true;
    ResizePush(columns, rows);
    // The new size shows as a resize input in front of the rest of the script.
    std::rotate(script_.begin(), script_.end() - 1, script_.end());
    return true;
}

bool HeadlessTerminal::SizeAwait(int timeoutMs) {
    if (script_.empty() || script_.front().input.kind != InputKind::resize) {
        // Without a resize in front, the whole timeout passes on the clock at once; a negative one
        // adds nothing.
        clock_ += static_cast<uint32_t>(std::max(0, timeoutMs));
        return false;
    }
    const Entry e = std::move(script_.front());
    script_.pop_front();
    // The resize is consumed here, so InputWait will not deliver it again, and its delay is not
    // added to the clock.
    Resize(e.newColumns, e.newRows);
    return true;
}

void HeadlessTerminal::Resize(int columns, int rows) {
    // Keeps the top left area common to both sizes and leaves the rest blank. The members change
    // last because the copy needs the old width to index the old cells.
    std::vector<Cell> fresh(columns * rows);
    for (int y = 0; y < std::min(rows, rows_); ++y)
        for (int x = 0; x < std::min(columns, columns_); ++x)
            fresh[y * columns + x] = cells_[y * columns_ + x];
    cells_ = std::move(fresh);
    columns_ = columns;
    rows_ = rows;
}

}  // namespace platform
