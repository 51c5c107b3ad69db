// The one interface between the framework and a terminal. The framework keeps
// its own cell buffer and sends only the cells that changed; the backend puts
// them on the terminal (ncurses) or keeps them for tests (headless).
#pragma once

#include <cstdint>
#include <span>

#include "platform/terminal/cell.h"
#include "platform/terminal/terminal_input.h"

namespace platform {

enum class CursorShape : uint8_t { hidden, underline, block };

class TerminalBackend {
  public:
    virtual ~TerminalBackend() = default;

    // Current size of the terminal in cells.
    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    // Colours the terminal shows: 16, 8, or 0 for a monochrome terminal.
    virtual int ColourCount() const = 0;

    // Write a run of cells starting at (col, row); shown at the next Flush.
    virtual void CellsWrite(int col, int row, std::span<const Cell> cells) = 0;
    virtual void CursorPlace(int col, int row, CursorShape shape) = 0;
    virtual void Flush() = 0;
    // Forget what the terminal shows: the next flush redraws every cell.
    virtual void RepaintAll() = 0;

    // Wait up to timeoutMs (negative: no limit) for input.
    virtual TerminalInput InputWait(int timeoutMs) = 0;
    // True when input can be read without waiting.
    virtual bool InputPending() = 0;

    // A tone of the given pitch and length (the speaker).
    virtual void Tone(int hz, int ms) = 0;

    // Hand the terminal back to the shell, and take it again.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;

    // Ask the terminal to take a new size; false when it cannot be asked.
    virtual bool SizeRequest(int columns, int rows) = 0;
    // After a request: wait up to timeoutMs for the terminal to take a new
    // size. Input that arrives meanwhile is kept, in order, for InputWait.
    // True when the size changed (Columns and Rows then tell the new one).
    virtual bool SizeAwait(int timeoutMs) = 0;

    // Milliseconds on a clock that only moves forwards.
    virtual uint32_t NowMs() = 0;
};

// The key input for a typed Unicode character: its code page 437 key, a
// control key for the control characters, or a refused input.
TerminalInput InputFromUnicode(char32_t codePoint);

}  // namespace platform
