// A terminal without a screen, for tests: input comes from a script of keys,
// mouse actions, resizes and callbacks; the cells written are kept and can be
// read back as text and attributes; every tone is recorded.
//
// When the framework waits for input and the script is empty, InputWait
// throws HeadlessScriptEnded: a test that forgets to end a loop fails instead
// of hanging. (A script ending with a step gives one empty input first, so
// that handling the waiting events may end with a check.)
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_backend.h"

namespace platform {

struct HeadlessScriptEnded : std::logic_error {
    HeadlessScriptEnded() : std::logic_error("headless terminal: the input script has ended") {}
};

struct RecordedTone {
    int hz;
    int ms;
    friend bool operator==(const RecordedTone&, const RecordedTone&) = default;
};

class HeadlessTerminal : public TerminalBackend {
  public:
    explicit HeadlessTerminal(int columns = 80, int rows = 25, int colours = 16);

    // Script. Each entry arrives one step later on the clock (1000 ms unless
    // given), so presses far apart never count as a double click.
    void KeyPush(uint16_t code, uint8_t charCode = 0, uint32_t afterMs = 1000);
    // Each byte of a code page 437 text as a typed character key.
    void TextPush(std::string_view text);
    // A typed Unicode character, converted as the real terminal converts it.
    void UnicodePush(char32_t codePoint);
    void MousePush(MouseAction action, int x, int y, uint8_t buttons, uint8_t changed,
                   uint32_t afterMs = 1000);
    // Press and release of one button at (x, y).
    void ClickPush(int x, int y, uint8_t button = mouseLeft);
    // Two quick clicks.
    void DoubleClickPush(int x, int y);
    // Press at one point, drag to another, release there.
    void DragPush(int x1, int y1, int x2, int y2, uint8_t button = mouseLeft);
    // The terminal takes a new size when this entry is reached.
    void ResizePush(int columns, int rows);
    // Run a callback when the framework reaches this point of the script
    // (the screen has been flushed then).
    void StepPush(std::function<void()> step);
    bool ScriptEmpty() const { return script_.empty(); }
    size_t ScriptLength() const { return script_.size(); }

    // What the terminal shows.
    Cell CellAt(int col, int row) const;
    // The code page 437 bytes of a row, or of a part of it.
    std::string RowText(int row) const;
    std::string RowText(int row, int col, int width) const;
    uint8_t AttrAt(int col, int row) const { return CellAt(col, row).attr; }
    // Every row joined with line ends, for failure messages.
    std::string ScreenText() const;
    // Position of the first occurrence of a text on the screen; false if absent.
    bool TextFind(std::string_view text, int* col = nullptr, int* row = nullptr) const;

    int CursorColumn() const { return cursorCol_; }
    int CursorRow() const { return cursorRow_; }
    CursorShape CursorShapeGet() const { return cursorShape_; }

    // Cells written since the last call of CellsWrittenReset.
    size_t CellsWritten() const { return cellsWritten_; }
    void CellsWrittenReset() { cellsWritten_ = 0; }
    int FlushCount() const { return flushCount_; }
    int RepaintCount() const { return repaintCount_; }
    int SuspendCount() const { return suspendCount_; }
    bool Suspended() const { return suspended_; }
    const std::vector<RecordedTone>& Tones() const { return tones_; }
    void TonesClear() { tones_.clear(); }
    // Size requests the framework made.
    const std::vector<std::pair<int, int>>& SizeRequests() const { return sizeRequests_; }
    // Let size requests succeed (the default) or fail.
    void SizeRequestsAllow(bool allow) { sizeRequestsAllowed_ = allow; }
    // Let size requests be sent but go unanswered, as a terminal that
    // ignores them does.
    void SizeRequestsIgnore(bool ignore) { sizeRequestsIgnored_ = ignore; }

    // TerminalBackend
    int Columns() const override { return columns_; }
    int Rows() const override { return rows_; }
    int ColourCount() const override { return colours_; }
    void CellsWrite(int col, int row, std::span<const Cell> cells) override;
    void CursorPlace(int col, int row, CursorShape shape) override;
    void Flush() override { ++flushCount_; }
    void RepaintAll() override { ++repaintCount_; }
    TerminalInput InputWait(int timeoutMs) override;
    bool InputPending() override;
    void Tone(int hz, int ms) override { tones_.push_back({hz, ms}); }
    void Suspend() override;
    void Resume() override;
    bool SizeRequest(int columns, int rows) override;
    // Takes the resize a granted request put first in the script.
    bool SizeAwait(int timeoutMs) override;
    uint32_t NowMs() override { return clock_; }

  private:
    struct Entry {
        TerminalInput input;
        uint32_t afterMs = 1000;
        int newColumns = 0;
        int newRows = 0;
        std::function<void()> step;
    };
    void Push(Entry e) { script_.push_back(std::move(e)); }
    void Resize(int columns, int rows);

    int columns_;
    int rows_;
    int colours_;
    std::vector<Cell> cells_;
    std::deque<Entry> script_;
    std::vector<RecordedTone> tones_;
    std::vector<std::pair<int, int>> sizeRequests_;
    bool sizeRequestsAllowed_ = true;
    bool sizeRequestsIgnored_ = false;
    uint32_t clock_ = 0;
    size_t cellsWritten_ = 0;
    int flushCount_ = 0;
    int repaintCount_ = 0;
    int suspendCount_ = 0;
    bool suspended_ = false;
    int cursorCol_ = 0;
    int cursorRow_ = 0;
    CursorShape cursorShape_ = CursorShape::hidden;
};

}  // namespace platform
