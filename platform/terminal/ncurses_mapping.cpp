/*
 * Turns what curses or the terminal reports into the program's own keys, mouse actions, keypad
 * characters and colour pairs, without making a single curses call: only the constants of curses.h
 * are used. Input arrives by two routes, as codes and button states curses has already recognised,
 * or as raw escape sequence bytes read late, and both end in the same key and mouse values. The
 * only state that outlives a call is the caller's set of held mouse buttons, passed by reference.
 * Since each mouse report is read against that set, reports must be translated in the order they
 * happened.
 */
#include "platform/terminal/ncurses_mapping.h"

#include <cstring>
#include <utility>

#ifndef _XOPEN_SOURCE_EXTENDED
// Has an effect only when defined before curses.h is read, so it must stay above that include.
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>

#include "platform/terminal/key_codes.h"

namespace platform {

namespace {
// PC colour numbers (blue 1, green 2, cyan 3, red 4, ...) to curses ones.
constexpr short pcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
}  // namespace

// Function keys are taken by range, fixed codes by the switch, and only what is left is looked up
// in `extended`, so an entry there cannot override a code handled above it.
uint16_t CursesKeyTranslate(int code, const std::map<int, uint16_t>& extended) {
    if (code >= KEY_F(1) && code <= KEY_F(12)) return keys::F(code - KEY_F0);
    // Curses numbers modified function keys on from F12 in blocks of twelve: KEY_F(13) less
    // KEY_F(12) is 1, hence Shift+F1. KEY_F(37) to KEY_F(48) have no block here and give 0 unless
    // `extended` lists them.
    if (code >= KEY_F(13) && code <= KEY_F(24)) return keys::ShiftF(code - KEY_F(12));
    if (code >= KEY_F(25) && code <= KEY_F(36)) return keys::CtrlF(code - KEY_F(24));
    if (code >= KEY_F(49) && code <= KEY_F(60)) return keys::AltF(code - KEY_F(48));
    switch (code) {
        case KEY_UP:
            return keys::up;
        case KEY_DOWN:
            return keys::down;
        case KEY_LEFT:
            return keys::left;
        case KEY_RIGHT:
            return keys::right;
        case KEY_HOME:
            return keys::home;
        case KEY_END:
            return keys::end;
        case KEY_PPAGE:
            return keys::pageUp;
        case KEY_NPAGE:
            return keys::pageDown;
        case KEY_IC:
            return keys::insert;
        case KEY_DC:
            return keys::del;
        case KEY_BTAB:
            return keys::shiftTab;
        case KEY_ENTER:
            return keys::enter;
        case KEY_BACKSPACE:
            return keys::backspace;
        case KEY_SLEFT:
            return keys::shiftLeft;
        case KEY_SRIGHT:
            return keys::shiftRight;
        // Curses has no code named for Shift with up or down; its scroll-backward and
        // scroll-forward keys stand for them.
        case KEY_SR:
            return keys::shiftUp;
        case KEY_SF:
            return keys::shiftDown;
        case KEY_SHOME:
            return keys::shiftHome;
        case KEY_SEND:
            return keys::shiftEnd;
        case KEY_SIC:
            return keys::shiftInsert;
        case KEY_SDC:
            return keys::shiftDel;
        default:
            break;
    }
    // Codes for extended keys are handed out at run time, so they cannot be case labels.
    auto it = extended.find(code);
    return it == extended.end() ? 0 : it->second;
}

unsigned long CursesMouseMask() {
    return BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
           BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED |
           REPORT_MOUSE_POSITION;
}

// Never returns an empty list. Buttons named together in one state come out left, middle, right,
// then the wheel, as the state itself holds no order between them.
std::vector<MouseTranslation> CursesMouseTranslate(unsigned long buttonState, uint8_t& held) {
    const mmask_t b = static_cast<mmask_t>(buttonState);
    std::vector<MouseTranslation> out;
    // `held` changes before the entry is stored, so each entry carries the set as it stands after
    // its own action. Wheel and move pass bit 0 and leave the set alone.
    auto add = [&](MouseAction action, uint8_t bit) {
        if (action == MouseAction::press) held |= bit;
        if (action == MouseAction::release) held &= ~bit;
        out.push_back({action, bit, held});
    };
    // How many presses a report stands for: one for a press or a click, two
    // for a double click, three for a triple one.
    auto clicks = [&](mmask_t clicked, mmask_t doubled, mmask_t tripled) {
        return ((b & clicked) ? 1 : 0) + ((b & doubled) ? 2 : 0) + ((b & tripled) ? 3 : 0);
    };
    struct Button {
        mmask_t pressed, released, clicked, doubled, tripled;
        uint8_t bit;
    } const buttons[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED,
                          BUTTON1_DOUBLE_CLICKED, BUTTON1_TRIPLE_CLICKED, mouseLeft},
                         {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED,
                          BUTTON2_DOUBLE_CLICKED, BUTTON2_TRIPLE_CLICKED, mouseMiddle},
                         {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED,
                          BUTTON3_DOUBLE_CLICKED, BUTTON3_TRIPLE_CLICKED, mouseRight}};
    for (const Button& bt : buttons) {
        // A release ends what was held before; clicks come whole; a press
        // is the newest change and stays held.
        if (b & bt.released) add(MouseAction::release, bt.bit);
        // A double click of the left button gives n = 2, so press, release, press, release, and
        // the button ends up not held.
        for (int n = clicks(bt.clicked, bt.doubled, bt.tripled); n > 0; --n) {
            add(MouseAction::press, bt.bit);
            add(MouseAction::release, bt.bit);
        }
        if (b & bt.pressed) add(MouseAction::press, bt.bit);
    }
    // The wheel has no release; a step folded into a click is still a step.
    for (int n = ((b & BUTTON4_PRESSED) ? 1 : 0) +
                 clicks(BUTTON4_CLICKED, BUTTON4_DOUBLE_CLICKED, BUTTON4_TRIPLE_CLICKED);
         n > 0; --n)
        add(MouseAction::wheelUp, 0);
#ifdef BUTTON5_PRESSED
    for (int n = ((b & BUTTON5_PRESSED) ? 1 : 0) +
                 clicks(BUTTON5_CLICKED, BUTTON5_DOUBLE_CLICKED, BUTTON5_TRIPLE_CLICKED);
         n > 0; --n)
        add(MouseAction::wheelDown, 0);
#endif
    // Motion: a drag while a button is held.
    if (out.empty()) add(MouseAction::move, 0);
    return out;
}

// The list is walked backwards because `held` has to follow real time. With nothing held, a click
// arrives as {release, press}; read from the back, the press sets the button and the release
// clears it, while read from the front the button would stay held.
std::vector<TerminalInput> CursesMouseEventsOrder(const std::vector<CursesMouseEvent>& newestFirst,
                                                  uint8_t& held, uint32_t timeMs) {
    std::vector<TerminalInput> out;
    for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
        // One report can yield several inputs; they share its position but each has its own
        // `buttons`.
        for (const MouseTranslation& t : CursesMouseTranslate(it->state, held)) {
            TerminalInput in;
            in.kind = InputKind::mouse;
            in.x = it->x;
            in.y = it->y;
            in.action = t.action;
            in.changed = t.changed;
            in.buttons = t.buttons;
            in.timeMs = timeMs;
            out.push_back(in);
        }
    }
    return out;
}

// The order of the tests matters: motion with no button is code 35, whose low bits are 3, and
// would pass for a release if bit 32 were not tested first. The modifier bits 4, 8 and 16 are
// ignored, so code 16 is still a left press.
ReportedMouse MouseReportTranslate(int code, bool release, uint8_t& held) {
    static constexpr uint8_t bits[3] = {mouseLeft, mouseMiddle, mouseRight};
    if (code & 64) return {(code & 3) == 0 ? MouseAction::wheelUp : MouseAction::wheelDown, 0};
    if (code & 32) return {MouseAction::move, 0};
    const int button = code & 3;
    if (button == 3 || release) {
        // The old encoding does not say which button went up: the first held.
        uint8_t bit = button < 3 ? bits[button] : 0;
        // With left and right both held, a first code 3 releases left and a second one right. With
        // nothing held the release is still reported, with `changed` 0.
        if (!bit)
            for (uint8_t b : bits)
                if (held & b) {
                    bit = b;
                    break;
                }
        held &= ~bit;
        return {MouseAction::release, bit};
    }
    // `button` is 0 to 2 here, since 3 was dealt with above, so the index stays inside `bits`.
    held |= bits[button];
    return {MouseAction::press, bits[button]};
}

uint16_t LateSequenceKey(char introducer, const std::string& body) {
    // The body is empty when no byte followed the introducer in time; back() needs at least one.
    if (body.empty()) return 0;
    const char final = body.back();
    // After '[' a letter counts only when it stands alone: "A" is up, but "1;5A" falls through to
    // 0 instead of passing for a plain up.
    if (introducer == 'O' || body.size() == 1) {
        switch (final) {
            case 'A':
                return keys::up;
            case 'B':
                return keys::down;
            case 'C':
                return keys::right;
            case 'D':
                return keys::left;
            case 'H':
                return keys::home;
            case 'F':
                return keys::end;
            case 'P':
                return keys::F(1);
            case 'Q':
                return keys::F(2);
            case 'R':
                return keys::F(3);
            case 'S':
                return keys::F(4);
            case 'Z':
                return keys::shiftTab;
            default:
                return 0;
        }
    }
    if (final == '~') {
        // ESC [ n ~ : the editing and function keys.
        int n = 0;
        // Reading stops at the first character that is not a digit: "15~" gives 15, F5, and "3;5~"
        // gives 3, Delete, without its modifier.
        for (char c : body) {
            if (c < '0' || c > '9') break;
            n = n * 10 + (c - '0');
        }
        switch (n) {
            // Terminals differ in the numbers they send for Home and End, so both forms are
            // accepted.
            case 1:
            case 7:
                return keys::home;
            case 2:
                return keys::insert;
            case 3:
                return keys::del;
            case 4:
            case 8:
                return keys::end;
            case 5:
                return keys::pageUp;
            case 6:
                return keys::pageDown;
            case 11:
                return keys::F(1);
            case 12:
                return keys::F(2);
            case 13:
                return keys::F(3);
            case 14:
                return keys::F(4);
            case 15:
                return keys::F(5);
            // The numbering skips 16 and 22, so the case labels do not run on evenly from F5 to F6
            // or from F10 to F11.
            case 17:
                return keys::F(6);
            case 18:
                return keys::F(7);
            case 19:
                return keys::F(8);
            case 20:
                return keys::F(9);
            case 21:
                return keys::F(10);
            case 23:
                return keys::F(11);
            case 24:
                return keys::F(12);
            default:
                return 0;
        }
    }
    return 0;
}

// The low four bits are the foreground and the high four the background. The pair number stays
// within 0 to 255, which the caller relies on when it indexes its table of defined pairs.
PairChoice ColourPairChoose(uint8_t attr, int colourMode) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
    PairChoice c{0, 0, 0, false, false, false};
    if (colourMode == 16) {
        // The foreground is counted down so that 0x0F lands on pair 0. For 0x1E, bg 1 and fg 14
        // give pair 1 * 16 + 1 = 17, yellow plus 8 on blue.
        c.pair = static_cast<short>(bg * 16 + (15 - fg));
        c.foreground = static_cast<short>(pcToCurses[fg & 7] + (fg & 8));
        c.background = static_cast<short>(pcToCurses[bg & 7] + (bg & 8));
        return c;
    }
    if (colourMode == 8) {
        // Here 0x07 and 0x0F share pair 0 and differ only in bold; 0x1E gives 1 * 8 + (7 - 6) = 9
        // with bold. The top background bit is dropped, so bright backgrounds show as their dark
        // ones.
        c.pair = static_cast<short>((bg & 7) * 8 + (7 - (fg & 7)));
        c.foreground = pcToCurses[fg & 7];
        c.background = pcToCurses[bg & 7];
        c.bold = (fg & 8) != 0;
        return c;
    }
    // Without colours the pair stays 0. 0x70 and 0x80 are reversed, 0x1E is only bold.
    c.reverse = (bg & 7) == 7 || (bg & 8);
    c.bold = (fg & 8) != 0;
    c.underline = attr == 0x01;
    return c;
}

// A result of 0 lets the caller go on to try the same byte as a cursor or function key with
// LateSequenceKey.
char KeypadCharacter(char final) {
    switch (final) {
        case 'k':
            return '+';
        case 'm':
            return '-';
        case 'j':
            return '*';
        case 'o':
            return '/';
        case 'n':
            return '.';
        case 'l':
            return ',';
        case 'M':
            return '\r';  // the keypad's Enter
        default:
            // 'p' to 'y' follow one another as the digits do: 'r' is 2 past 'p' and gives '2'.
            return final >= 'p' && final <= 'y' ? static_cast<char>('0' + (final - 'p')) : 0;
    }
}

// `keyName` must not be null, as strcmp reads it at once; the name has to match in full, case
// included.
char KeypadCharacter(const char* keyName) {
    static const std::pair<const char*, char> names[] = {
        {"kpADD", '+'}, {"kpSUB", '-'}, {"kpMUL", '*'}, {"kpDIV", '/'},
        {"kpDOT", '.'}, {"kpCMA", ','}, {"kpZRO", '0'},
    };
    for (const auto& [name, c] : names)
        if (std::strcmp(keyName, name) == 0) return c;
    return 0;
}

}  // namespace platform
