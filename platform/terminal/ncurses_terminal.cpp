// The ncurses backend. Cells arrive as code page 437 bytes with attribute
// bytes and go to ncurses as wide characters with colour pairs; ncurses
// itself sends only what changed on the terminal. Input: wide characters
// (code page 437 or refused), function and cursor keys including the
// extended ones ncurses names (Ctrl+arrows), Esc followed within 25 ms by a
// letter as Alt+letter, xterm mouse reports with presses, releases, drags
// (button-event tracking) and the wheel, and KEY_RESIZE on SIGWINCH.
#include "platform/terminal/ncurses_terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal/key_codes.h"
#include "platform/text/cp437.h"

namespace platform {

namespace {

// PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) to curses ones.
constexpr short pcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int escDelayMs = 25;
// Button-event mouse tracking: motion is reported while a button is held.
constexpr const char* mouseTrackingOn = "\033[?1002h";
constexpr const char* mouseTrackingOff = "\033[?1002l";

void TerminalWrite(const char* s) {
    std::fputs(s, stdout);
    std::fflush(stdout);
}

}  // namespace

struct NcursesTerminal::State {
    SCREEN* screen = nullptr;
    int colourMode = 0;  // 16, 8, or 0 for none
    std::vector<bool> pairReady;
    std::map<int, uint16_t> extendedKeys;
    uint8_t buttonsHeld = 0;
    int cursorCol = 0;
    int cursorRow = 0;
    CursorShape cursorShape = CursorShape::hidden;
    bool linuxConsole = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Pair numbers run so that pair 0, which cannot be defined, is white on
    // black (set with assume_default_colors): terminals with exactly 64 or
    // 256 pairs still show every combination.
    short Pair(uint8_t attr, attr_t& extra) {
        const int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
        extra = A_NORMAL;
        if (colourMode == 16) {
            const int index = bg * 16 + (15 - fg);
            if (index != 0 && !pairReady[index]) {
                init_pair(static_cast<short>(index),
                          static_cast<short>(pcToCurses[fg & 7] + (fg & 8)),
                          static_cast<short>(pcToCurses[bg & 7] + (bg & 8)));
                pairReady[index] = true;
            }
            return static_cast<short>(index);
        }
        if (colourMode == 8) {
            const int index = (bg & 7) * 8 + (7 - (fg & 7));
            if (index != 0 && !pairReady[index]) {
                init_pair(static_cast<short>(index), pcToCurses[fg & 7], pcToCurses[bg & 7]);
                pairReady[index] = true;
            }
            if (fg & 8) extra |= A_BOLD;
            return static_cast<short>(index);
        }
        // Monochrome: light backgrounds as reverse video, bright as bold,
        // blue on black as underline.
        if ((bg & 7) == 7 || (bg & 8)) extra |= A_REVERSE;
        if (fg & 8) extra |= A_BOLD;
        if (attr == 0x01) extra |= A_UNDERLINE;
        return 0;
    }

    void ExtendedKeysFind() {
        static const std::pair<const char*, uint16_t> names[] = {
            {"kLFT5", keys::ctrlLeft},   {"kRIT5", keys::ctrlRight},    {"kUP5", keys::ctrlUp},
            {"kDN5", keys::ctrlDown},    {"kHOM5", keys::ctrlHome},     {"kEND5", keys::ctrlEnd},
            {"kPRV5", keys::ctrlPageUp}, {"kNXT5", keys::ctrlPageDown}, {"kDC5", keys::ctrlDel},
            {"kIC5", keys::ctrlInsert},  {"kUP", keys::shiftUp},        {"kDN", keys::shiftDown},
            {"kUP2", keys::shiftUp},     {"kDN2", keys::shiftDown},
        };
        for (int code = KEY_MAX + 1; code < KEY_MAX + 2048; ++code) {
            const char* n = keyname(code);
            if (!n) continue;
            for (const auto& [name, key] : names)
                if (std::strcmp(n, name) == 0) extendedKeys[code] = key;
        }
    }
};

NcursesTerminal::NcursesTerminal() : s_(std::make_unique<State>()) {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    const char* term = std::getenv("TERM");
    s_->linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
    set_escdelay(escDelayMs);
    s_->screen = newterm(nullptr, stdout, stdin);
    if (!s_->screen) throw std::runtime_error("cannot use this terminal (check TERM)");
    set_term(s_->screen);
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    if (has_colors()) {
        start_color();
        if (COLORS >= 16 && COLOR_PAIRS >= 256) {
            s_->colourMode = 16;
            assume_default_colors(COLOR_WHITE + 8, COLOR_BLACK);
        } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
            s_->colourMode = 8;
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        }
    }
    s_->pairReady.assign(256, false);
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    mouseinterval(0);
    TerminalWrite(mouseTrackingOn);
    s_->ExtendedKeysFind();
    curs_set(0);
}

NcursesTerminal::~NcursesTerminal() {
    TerminalWrite(mouseTrackingOff);
    curs_set(1);
    endwin();
    delscreen(s_->screen);
}

int NcursesTerminal::Columns() const {
    return COLS;
}
int NcursesTerminal::Rows() const {
    return LINES;
}
int NcursesTerminal::ColourCount() const {
    return s_->colourMode;
}

void NcursesTerminal::CellsWrite(int col, int row, std::span<const Cell> cells) {
    std::vector<cchar_t> run(cells.size() + 1);
    for (size_t i = 0; i < cells.size(); ++i) {
        wchar_t text[2] = {static_cast<wchar_t>(cp437::ToUnicode(cells[i].ch)), 0};
        attr_t extra;
        const short pair = s_->Pair(cells[i].attr, extra);
        setcchar(&run[i], text, extra, pair, nullptr);
    }
    mvadd_wchnstr(row, col, run.data(), static_cast<int>(cells.size()));
}

void NcursesTerminal::CursorPlace(int col, int row, CursorShape shape) {
    s_->cursorCol = col;
    s_->cursorRow = row;
    s_->cursorShape = shape;
}

void NcursesTerminal::Flush() {
    switch (s_->cursorShape) {
        case CursorShape::hidden:
            curs_set(0);
            break;
        case CursorShape::underline:
            curs_set(1);
            break;
        case CursorShape::block:
            curs_set(2);
            break;
    }
    move(s_->cursorRow, s_->cursorCol);
    refresh();
}

void NcursesTerminal::RepaintAll() {
    clearok(curscr, TRUE);
}

TerminalInput NcursesTerminal::InputWait(int timeoutMs) {
    TerminalInput in;
    timeout(timeoutMs);
    wint_t ch = 0;
    errno = 0;
    const int r = get_wch(&ch);
    in.timeMs = NowMs();
    if (r == ERR) {
        // A wait without limit ends in an error only when a signal came or
        // the input is gone; a short pause keeps a lost terminal from
        // spinning the processor.
        if (timeoutMs < 0 && errno != EINTR) napms(50);
        return in;
    }
    if (r == OK) {
        if (ch == 27) {
            // Esc alone, or Alt with the key that follows at once.
            timeout(escDelayMs);
            wint_t next = 0;
            const int r2 = get_wch(&next);
            if (r2 == OK && next < 128 && std::isalnum(static_cast<int>(next))) {
                in.kind = InputKind::key;
                in.key = keys::Alt(static_cast<char>(next));
                return in;
            }
            if (r2 == ERR || (r2 == OK && next == 27)) {
                in.kind = InputKind::key;
                in.key = keys::esc;
                in.charCode = 27;
                return in;
            }
            ch = next;  // Esc and another key: the key counts
            if (r2 == KEY_CODE_YES) return InputWaitKey(static_cast<int>(ch), in);
        }
        TerminalInput k = InputFromUnicode(static_cast<char32_t>(ch));
        k.timeMs = in.timeMs;
        return k;
    }
    return InputWaitKey(static_cast<int>(ch), in);
}

TerminalInput NcursesTerminal::InputWaitKey(int code, TerminalInput in) {
    in.kind = InputKind::key;
    auto key = [&](uint16_t k, uint8_t c = 0) {
        in.key = k;
        in.charCode = c;
        return in;
    };
    if (code >= KEY_F(1) && code <= KEY_F(12)) return key(keys::F(code - KEY_F0));
    if (code >= KEY_F(13) && code <= KEY_F(24)) return key(keys::ShiftF(code - KEY_F(12)));
    if (code >= KEY_F(25) && code <= KEY_F(36)) return key(keys::CtrlF(code - KEY_F(24)));
    if (code >= KEY_F(49) && code <= KEY_F(60)) return key(keys::AltF(code - KEY_F(48)));
    switch (code) {
        case KEY_RESIZE:
            in.kind = InputKind::resize;
            return in;
        case KEY_MOUSE:
            return MouseRead(in);
        case KEY_UP:
            return key(keys::up);
        case KEY_DOWN:
            return key(keys::down);
        case KEY_LEFT:
            return key(keys::left);
        case KEY_RIGHT:
            return key(keys::right);
        case KEY_HOME:
            return key(keys::home);
        case KEY_END:
            return key(keys::end);
        case KEY_PPAGE:
            return key(keys::pageUp);
        case KEY_NPAGE:
            return key(keys::pageDown);
        case KEY_IC:
            return key(keys::insert);
        case KEY_DC:
            return key(keys::del);
        case KEY_BTAB:
            return key(keys::shiftTab);
        case KEY_ENTER:
            return key(keys::enter, 13);
        case KEY_BACKSPACE:
            return key(keys::backspace, 8);
        case KEY_SLEFT:
            return key(keys::shiftLeft);
        case KEY_SRIGHT:
            return key(keys::shiftRight);
        case KEY_SR:
            return key(keys::shiftUp);
        case KEY_SF:
            return key(keys::shiftDown);
        case KEY_SHOME:
            return key(keys::shiftHome);
        case KEY_SEND:
            return key(keys::shiftEnd);
        case KEY_SIC:
            return key(keys::shiftInsert);
        case KEY_SDC:
            return key(keys::shiftDel);
        default:
            break;
    }
    if (auto it = s_->extendedKeys.find(code); it != s_->extendedKeys.end()) return key(it->second);
    in.kind = InputKind::none;
    return in;
}

TerminalInput NcursesTerminal::MouseRead(TerminalInput in) {
    MEVENT me;
    in.kind = InputKind::none;
    if (getmouse(&me) != OK) return in;
    in.kind = InputKind::mouse;
    in.x = me.x;
    in.y = me.y;
    const mmask_t b = me.bstate;
    struct Button {
        mmask_t pressed, released;
        uint8_t bit;
    } const buttons[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, mouseLeft},
                         {BUTTON2_PRESSED, BUTTON2_RELEASED, mouseMiddle},
                         {BUTTON3_PRESSED, BUTTON3_RELEASED, mouseRight}};
    if (b & BUTTON4_PRESSED) {
        in.action = MouseAction::wheelUp;
        in.buttons = s_->buttonsHeld;
        return in;
    }
#ifdef BUTTON5_PRESSED
    if (b & BUTTON5_PRESSED) {
        in.action = MouseAction::wheelDown;
        in.buttons = s_->buttonsHeld;
        return in;
    }
#endif
    for (const Button& bt : buttons) {
        if (b & bt.pressed) {
            s_->buttonsHeld |= bt.bit;
            in.action = MouseAction::press;
            in.changed = bt.bit;
            in.buttons = s_->buttonsHeld;
            return in;
        }
        if (b & bt.released) {
            s_->buttonsHeld &= ~bt.bit;
            in.action = MouseAction::release;
            in.changed = bt.bit;
            in.buttons = s_->buttonsHeld;
            return in;
        }
    }
    // Motion: with a button held it is a drag. Some terminals report the
    // release of button-event tracking as motion without buttons.
    in.action = MouseAction::move;
    in.buttons = s_->buttonsHeld;
    return in;
}

bool NcursesTerminal::InputPending() {
    timeout(0);
    wint_t ch = 0;
    const int r = get_wch(&ch);
    if (r == ERR) return false;
    // Characters go back as characters, key codes (mouse included: its
    // report stays in ncurses' queue until read) as key codes.
    if (r == KEY_CODE_YES)
        ungetch(static_cast<int>(ch));
    else
        unget_wch(static_cast<wchar_t>(ch));
    return true;
}

void NcursesTerminal::Tone(int hz, int ms) {
    if (s_->linuxConsole) {
        // Bell pitch and duration, the bell, then the defaults again.
        const std::string seq = "\033[10;" + std::to_string(hz) + "]\033[11;" + std::to_string(ms) +
                                "]\a\033[10]\033[11]";
        TerminalWrite(seq.c_str());
        return;
    }
    beep();
}

void NcursesTerminal::Suspend() {
    TerminalWrite(mouseTrackingOff);
    def_prog_mode();
    endwin();
}

void NcursesTerminal::Resume() {
    reset_prog_mode();
    TerminalWrite(mouseTrackingOn);
    clearok(curscr, TRUE);
    refresh();
}

bool NcursesTerminal::SizeRequest(int columns, int rows) {
    const std::string seq = "\033[8;" + std::to_string(rows) + ";" + std::to_string(columns) + "t";
    TerminalWrite(seq.c_str());
    return true;
}

uint32_t NcursesTerminal::NowMs() {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - s_->start)
                                     .count());
}

}  // namespace platform
