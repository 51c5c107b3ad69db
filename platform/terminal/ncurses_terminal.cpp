// The ncurses backend. Cells arrive as code page 437 bytes with attribute
// bytes and go to ncurses as wide characters with colour pairs; ncurses
// itself sends only what changed on the terminal, in one write where its
// buffer holds the update (it never breaks an update off to look for
// typeahead). Waiting for input is one poll of the terminal with the time-out
// asked; input ncurses holds already is taken first. Input: wide characters
// (code page 437 or refused), function and cursor keys including the
// extended ones ncurses names (Ctrl+arrows), Esc followed within 25 ms by a
// letter as Alt+letter, xterm mouse reports with presses, releases, drags
// (button-event tracking) and the wheel, each handed on one by one in the
// order it happened even when several arrive together, and KEY_RESIZE on
// SIGWINCH.
#include "platform/terminal/ncurses_terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/terminal/key_codes.h"
#include "platform/terminal/ncurses_mapping.h"
#include "platform/terminal/terminal_type.h"
#include "platform/text/cp437.h"

namespace platform {

namespace {

constexpr int escDelayMs = 25;
// A terminal whose input has gone reports so at every poll; a wait without
// limit then pauses this long so that the loop does not spin.
constexpr int lostInputPauseMs = 50;
// More reports than curses keeps in its queue (a few), so that the reading
// always ends even if getmouse went on answering.
constexpr size_t maxMouseReports = 64;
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
    std::map<int, char> keypadCharacters;  // extended codes of the keypad's + - * / . ,
    uint8_t buttonsHeld = 0;
    // Input read and not yet handed on, oldest first: mouse actions that
    // came in one report, and what arrived while a size change was awaited.
    std::deque<TerminalInput> queued;
    int cursorCol = 0;
    int cursorRow = 0;
    CursorShape cursorShape = CursorShape::hidden;
    bool linuxConsole = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // Pair numbers run so that pair 0, which cannot be defined, is white on
    // black (set with assume_default_colors): terminals with exactly 64 or
    // 256 pairs still show every combination.
    short Pair(uint8_t attr, attr_t& extra) {
        const PairChoice c = ColourPairChoose(attr, colourMode);
        if (c.pair != 0 && !pairReady[c.pair]) {
            init_pair(c.pair, c.foreground, c.background);
            pairReady[c.pair] = true;
        }
        extra = A_NORMAL;
        if (c.bold) extra |= A_BOLD;
        if (c.reverse) extra |= A_REVERSE;
        if (c.underline) extra |= A_UNDERLINE;
        return c.pair;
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
            if (const char c = KeypadCharacter(n)) keypadCharacters[code] = c;
        }
    }
};

NcursesTerminal::NcursesTerminal() : s_(std::make_unique<State>()) {
    std::string error;
    if (!Init(error)) throw std::runtime_error(error);
}

NcursesTerminal::NcursesTerminal(NoInit) : s_(std::make_unique<State>()) {}

std::unique_ptr<NcursesTerminal> NcursesTerminal::Open(std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "the program needs a terminal for its input and output";
        return nullptr;
    }
    std::unique_ptr<NcursesTerminal> t(new NcursesTerminal(NoInit{}));
    if (!t->Init(error)) return nullptr;
    return t;
}

bool NcursesTerminal::Init(std::string& error) {
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    const char* term = std::getenv("TERM");
    s_->linuxConsole = term && std::strncmp(term, "linux", 5) == 0;
    set_escdelay(escDelayMs);
    if (TerminalTypeUsable()) s_->screen = newterm(nullptr, stdout, stdin);
    if (!s_->screen) {
        error = std::string("cannot use the terminal type \"") + (term ? term : "") +
                "\" (check the TERM variable)";
        return false;
    }
    set_term(s_->screen);
    // An update is written whole, even when keys are waiting.
    typeahead(-1);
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
    // Until it has been through endwin and back, ncurses flushes its output
    // after every cursor motion, so that one update leaves in many writes;
    // once through, it writes an update from its buffer in one.
    def_prog_mode();
    endwin();
    refresh();
    // Presses and releases only, and no waiting for a release to make a
    // click of: every press and release the terminal reports is handed on.
    mousemask(static_cast<mmask_t>(CursesMouseMask()), nullptr);
    mouseinterval(0);
    TerminalWrite(mouseTrackingOn);
    s_->ExtendedKeysFind();
    curs_set(0);
    return true;
}

NcursesTerminal::~NcursesTerminal() {
    if (!s_->screen) return;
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
    if (s_->queued.empty()) InputRead(timeoutMs);
    if (s_->queued.empty()) return TerminalInput{};
    const TerminalInput next = s_->queued.front();
    s_->queued.pop_front();
    return next;
}

bool NcursesTerminal::InputPoll(int timeoutMs, bool& gone) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    const int r = poll(&fd, 1, timeoutMs);
    gone = r > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (r < 0) return errno == EINTR;  // a signal: a resize shows on the next read
    return r > 0;
}

void NcursesTerminal::InputRead(int timeoutMs) {
    // What ncurses holds already (put back, or left from a sequence) comes
    // without a wait; otherwise one poll waits for the terminal.
    timeout(0);
    wint_t ch = 0;
    int r = get_wch(&ch);
    if (r == ERR) {
        bool gone = false;
        const bool ready = InputPoll(timeoutMs, gone);
        if (ready) {
            timeout(0);
            r = get_wch(&ch);
        }
        if (r == ERR) {
            // Hung up or broken, and nothing left to read: nothing will
            // come, and every poll says so at once.
            if (gone && timeoutMs < 0) poll(nullptr, 0, lostInputPauseMs);
            return;
        }
    }
    TerminalInput in;
    in.timeMs = NowMs();
    if (r == OK) {
        if (ch == 27) {
            // Esc alone, or Alt with the key that follows at once.
            timeout(escDelayMs);
            wint_t next = 0;
            const int r2 = get_wch(&next);
            if (r2 == OK && next == 'O') {
                // ESC O and a byte at once is a key the terminal's keypad
                // mode sends (keypad + and - page the report window); ESC O
                // alone is Alt+O.
                wint_t final = 0;
                if (get_wch(&final) == OK && final < 128) {
                    TerminalInput k;
                    if (const char c = KeypadCharacter(static_cast<char>(final))) {
                        k = InputFromUnicode(static_cast<char32_t>(c));
                    } else if (const uint16_t key =
                                   LateSequenceKey('O', std::string(1, static_cast<char>(final)))) {
                        k.kind = InputKind::key;
                        k.key = key;
                    }
                    k.timeMs = in.timeMs;
                    if (k.kind != InputKind::none) s_->queued.push_back(k);
                    return;
                }
                in.kind = InputKind::key;
                in.key = keys::Alt('O');
                s_->queued.push_back(in);
                return;
            }
            if (r2 == OK && next < 128 && std::isalnum(static_cast<int>(next))) {
                in.kind = InputKind::key;
                in.key = keys::Alt(static_cast<char>(next));
                s_->queued.push_back(in);
                return;
            }
            if (r2 == ERR || (r2 == OK && next == 27)) {
                in.kind = InputKind::key;
                in.key = keys::esc;
                in.charCode = 27;
                s_->queued.push_back(in);
                return;
            }
            if (r2 == OK && (next == '[' || next == 'O')) {
                // The rest of a sequence that came too slowly for ncurses
                // to see it as one: read it here rather than type it.
                TerminalInput late = LateSequenceRead(static_cast<char>(next));
                late.timeMs = in.timeMs;
                if (late.kind != InputKind::none) s_->queued.push_back(late);
                return;
            }
            ch = next;  // Esc and another key: the key counts
            if (r2 == KEY_CODE_YES) {
                KeyCodeRead(static_cast<int>(ch), in);
                return;
            }
        }
        TerminalInput k = InputFromUnicode(static_cast<char32_t>(ch));
        k.timeMs = in.timeMs;
        s_->queued.push_back(k);
        return;
    }
    KeyCodeRead(static_cast<int>(ch), in);
}

bool NcursesTerminal::SizeAwait(int timeoutMs) {
    const uint32_t end = NowMs() + static_cast<uint32_t>(std::max(0, timeoutMs));
    for (;;) {
        const int left = static_cast<int>(end - NowMs());
        if (left <= 0) return false;
        const size_t before = s_->queued.size();
        InputRead(left);
        bool resized = false;
        for (auto it = s_->queued.begin() + static_cast<std::ptrdiff_t>(before);
             it != s_->queued.end();) {
            if (it->kind == InputKind::resize) {
                resized = true;
                it = s_->queued.erase(it);
            } else {
                ++it;
            }
        }
        if (resized) return true;
    }
}

void NcursesTerminal::KeyCodeRead(int code, TerminalInput in) {
    in.kind = InputKind::key;
    if (code == KEY_RESIZE) {
        in.kind = InputKind::resize;
        s_->queued.push_back(in);
        return;
    }
    if (code == KEY_MOUSE) {
        MouseRead(in);
        return;
    }
    if (const auto it = s_->keypadCharacters.find(code); it != s_->keypadCharacters.end()) {
        TerminalInput k = InputFromUnicode(static_cast<char32_t>(it->second));
        k.timeMs = in.timeMs;
        s_->queued.push_back(k);
        return;
    }
    in.key = CursesKeyTranslate(code, s_->extendedKeys);
    if (in.key == keys::enter || in.key == keys::backspace)
        in.charCode = static_cast<uint8_t>(in.key);
    if (in.key != 0) s_->queued.push_back(in);
}

TerminalInput NcursesTerminal::LateSequenceRead(char introducer) {
    auto byte = [&]() -> int {
        timeout(escDelayMs);
        wint_t c = 0;
        return get_wch(&c) == OK ? static_cast<int>(c) : -1;
    };
    std::string body;
    if (introducer == 'O') {
        const int c = byte();
        if (c >= 0) body += static_cast<char>(c);
    } else {
        const int first = byte();
        if (first == 'M') {
            // An xterm mouse report: button, column, row, each plus 32.
            const int b = byte(), x = byte(), y = byte();
            if (b < 32 || x < 33 || y < 33) return {};
            return MouseFromReport(b - 32, x - 33, y - 33, false);
        }
        if (first >= 0) body += static_cast<char>(first);
        // Parameters and intermediates up to the final byte.
        while (!body.empty() && !(body.back() >= 0x40 && body.back() <= 0x7E) && body.size() < 24) {
            const int c = byte();
            if (c < 0) break;
            body += static_cast<char>(c);
        }
        if (body.size() > 1 && body[0] == '<' && (body.back() == 'M' || body.back() == 'm')) {
            // The SGR mouse report: <button;column;row, M pressed or m released.
            int b = 0, x = 0, y = 0;
            if (std::sscanf(body.c_str() + 1, "%d;%d;%d", &b, &x, &y) == 3 && x > 0 && y > 0)
                return MouseFromReport(b, x - 1, y - 1, body.back() == 'm');
            return {};
        }
    }
    const uint16_t key = LateSequenceKey(introducer, body);
    if (!key) return {};
    TerminalInput in;
    in.kind = InputKind::key;
    in.key = key;
    return in;
}

TerminalInput NcursesTerminal::MouseFromReport(int code, int x, int y, bool release) {
    const ReportedMouse m = MouseReportTranslate(code, release, s_->buttonsHeld);
    TerminalInput in;
    in.kind = InputKind::mouse;
    in.x = x;
    in.y = y;
    in.action = m.action;
    in.changed = m.changed;
    in.buttons = s_->buttonsHeld;
    return in;
}

void NcursesTerminal::MouseRead(TerminalInput in) {
    // Reports that arrive together (a press and its release while the
    // program was busy, a drag's motions) come with a single KEY_MOUSE and
    // wait in curses' queue, which getmouse empties newest first. Read them
    // all and queue them oldest first.
    std::vector<CursesMouseEvent> reports;
    MEVENT me;
    while (reports.size() < maxMouseReports && getmouse(&me) == OK)
        reports.push_back({me.x, me.y, static_cast<unsigned long>(me.bstate)});
    for (const TerminalInput& m : CursesMouseEventsOrder(reports, s_->buttonsHeld, in.timeMs))
        s_->queued.push_back(m);
}

bool NcursesTerminal::InputPending() {
    if (!s_->queued.empty()) return true;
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
