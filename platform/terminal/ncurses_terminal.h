// The real terminal through ncurses (wide-character build): code page 437
// cells shown as Unicode, 16 colours as colour pairs (bold for bright
// foregrounds on 8-colour terminals, reverse and bold on monochrome ones),
// xterm mouse reporting with drags, Alt+letter as Esc and the letter, and
// SIGWINCH resizing through ncurses.
#pragma once

#include <memory>
#include <string>

#include "platform/terminal/terminal_backend.h"

namespace platform {

class NcursesTerminal : public TerminalBackend {
  public:
    // Takes the terminal; the destructor gives it back. Throws when there is
    // no usable terminal; Open reports that with a message instead.
    NcursesTerminal();
    // Null, with a message for the user, when there is no usable terminal
    // (input or output not a terminal, unknown TERM).
    static std::unique_ptr<NcursesTerminal> Open(std::string& error);
    ~NcursesTerminal() override;
    NcursesTerminal(const NcursesTerminal&) = delete;
    NcursesTerminal& operator=(const NcursesTerminal&) = delete;

    int Columns() const override;
    int Rows() const override;
    int ColourCount() const override;
    void CellsWrite(int col, int row, std::span<const Cell> cells) override;
    void CursorPlace(int col, int row, CursorShape shape) override;
    void Flush() override;
    void RepaintAll() override;
    TerminalInput InputWait(int timeoutMs) override;
    bool InputPending() override;
    void Tone(int hz, int ms) override;
    void Suspend() override;
    void Resume() override;
    bool SizeRequest(int columns, int rows) override;
    bool SizeAwait(int timeoutMs) override;
    uint32_t NowMs() override;

  private:
    struct NoInit {};
    explicit NcursesTerminal(NoInit);
    bool Init(std::string& error);
    // Wait up to timeoutMs (negative: no limit) for the terminal's input;
    // false when none came (or a signal ended the wait early). `gone` tells
    // a terminal hung up or broken.
    bool InputPoll(int timeoutMs, bool& gone);
    // Read one input if one comes within timeoutMs, and queue what it gives.
    void InputRead(int timeoutMs);
    void KeyCodeRead(int code, TerminalInput in);
    void MouseRead(TerminalInput in);
    TerminalInput LateSequenceRead(char introducer);
    TerminalInput MouseFromReport(int code, int x, int y, bool release);
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace platform
