#include "platform/terminal/ncurses_mapping.h"

#ifndef _XOPEN_SOURCE_EXTENDED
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

uint16_t CursesKeyTranslate(int code, const std::map<int, uint16_t>& extended) {
    if (code >= KEY_F(1) && code <= KEY_F(12)) return keys::F(code - KEY_F0);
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
    auto it = extended.find(code);
    return it == extended.end() ? 0 : it->second;
}

MouseTranslation CursesMouseTranslate(unsigned long buttonState, uint8_t& held) {
    const mmask_t b = static_cast<mmask_t>(buttonState);
    if (b & BUTTON4_PRESSED) return {MouseAction::wheelUp, 0};
#ifdef BUTTON5_PRESSED
    if (b & BUTTON5_PRESSED) return {MouseAction::wheelDown, 0};
#endif
    struct Button {
        mmask_t pressed, released;
        uint8_t bit;
    } const buttons[] = {{BUTTON1_PRESSED, BUTTON1_RELEASED, mouseLeft},
                         {BUTTON2_PRESSED, BUTTON2_RELEASED, mouseMiddle},
                         {BUTTON3_PRESSED, BUTTON3_RELEASED, mouseRight}};
    for (const Button& bt : buttons) {
        if (b & bt.pressed) {
            held |= bt.bit;
            return {MouseAction::press, bt.bit};
        }
        if (b & bt.released) {
            held &= ~bt.bit;
            return {MouseAction::release, bt.bit};
        }
    }
    // Motion: a drag while a button is held.
    return {MouseAction::move, 0};
}

PairChoice ColourPairChoose(uint8_t attr, int colourMode) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 0x0F;
    PairChoice c{0, 0, 0, false, false, false};
    if (colourMode == 16) {
        c.pair = static_cast<short>(bg * 16 + (15 - fg));
        c.foreground = static_cast<short>(pcToCurses[fg & 7] + (fg & 8));
        c.background = static_cast<short>(pcToCurses[bg & 7] + (bg & 8));
        return c;
    }
    if (colourMode == 8) {
        c.pair = static_cast<short>((bg & 7) * 8 + (7 - (fg & 7)));
        c.foreground = pcToCurses[fg & 7];
        c.background = pcToCurses[bg & 7];
        c.bold = (fg & 8) != 0;
        return c;
    }
    c.reverse = (bg & 7) == 7 || (bg & 8);
    c.bold = (fg & 8) != 0;
    c.underline = attr == 0x01;
    return c;
}

}  // namespace platform
