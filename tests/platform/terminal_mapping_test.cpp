// The ncurses terminal's translations: curses keys, mouse button states,
// colour pairs; and the typed-character conversion shared by the terminals.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/terminal/key_codes.h"
#include "platform/terminal/ncurses_mapping.h"
#include "platform/terminal/terminal_backend.h"

using namespace platform;

namespace {

TEST(TerminalMapping, CursesKeys) {
    const std::map<int, uint16_t> extended{{KEY_MAX + 7, keys::ctrlLeft}};
    struct Case {
        int code;
        uint16_t key;
    } cases[] = {
        {KEY_F(1), keys::F(1)},
        {KEY_F(10), keys::F(10)},
        {KEY_F(12), keys::F(12)},
        {KEY_F(13), keys::ShiftF(1)},
        {KEY_F(29), keys::CtrlF(5)},
        {KEY_F(51), keys::AltF(3)},
        {KEY_UP, keys::up},
        {KEY_NPAGE, keys::pageDown},
        {KEY_BTAB, keys::shiftTab},
        {KEY_DC, keys::del},
        {KEY_BACKSPACE, keys::backspace},
        {KEY_ENTER, keys::enter},
        {KEY_SR, keys::shiftUp},
        {KEY_MAX + 7, keys::ctrlLeft},
        {KEY_MAX + 8, 0},
        {KEY_F(40), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(CursesKeyTranslate(c.code, extended), c.key) << c.code;
}

TEST(TerminalMapping, MouseButtonsKeepTheHeldSet) {
    uint8_t held = 0;
    struct Step {
        unsigned long state;
        MouseAction action;
        uint8_t changed;
        uint8_t heldAfter;
    } steps[] = {
        {BUTTON1_PRESSED, MouseAction::press, mouseLeft, mouseLeft},
        {REPORT_MOUSE_POSITION, MouseAction::move, 0, mouseLeft},  // a drag
        {BUTTON3_PRESSED, MouseAction::press, mouseRight, mouseLeft | mouseRight},
        {BUTTON1_RELEASED, MouseAction::release, mouseLeft, mouseRight},
        {BUTTON3_RELEASED, MouseAction::release, mouseRight, 0},
        {BUTTON4_PRESSED, MouseAction::wheelUp, 0, 0},
        {BUTTON5_PRESSED, MouseAction::wheelDown, 0, 0},
        {BUTTON2_PRESSED, MouseAction::press, mouseMiddle, mouseMiddle},
    };
    for (const Step& s : steps) {
        const MouseTranslation t = CursesMouseTranslate(s.state, held);
        EXPECT_EQ(t.action, s.action) << s.state;
        EXPECT_EQ(t.changed, s.changed) << s.state;
        EXPECT_EQ(held, s.heldAfter) << s.state;
    }
}

TEST(TerminalMapping, MouseReportsReadByTheTerminalItself) {
    uint8_t held = 0;
    struct Step {
        int code;
        bool release;
        MouseAction action;
        uint8_t changed;
        uint8_t heldAfter;
    } steps[] = {
        {0, false, MouseAction::press, mouseLeft, mouseLeft},
        {32, false, MouseAction::move, 0, mouseLeft},    // motion with the button
        {3, false, MouseAction::release, mouseLeft, 0},  // old encoding: which one?
        {2, false, MouseAction::press, mouseRight, mouseRight},
        {2, true, MouseAction::release, mouseRight, 0},  // SGR says which
        {64, false, MouseAction::wheelUp, 0, 0},
        {65, false, MouseAction::wheelDown, 0, 0},
    };
    for (const Step& st : steps) {
        const ReportedMouse m = MouseReportTranslate(st.code, st.release, held);
        EXPECT_EQ(m.action, st.action) << st.code;
        EXPECT_EQ(m.changed, st.changed) << st.code;
        EXPECT_EQ(held, st.heldAfter) << st.code;
    }
}

TEST(TerminalMapping, LateEscapeSequencesAsKeys) {
    struct Case {
        char introducer;
        const char* body;
        uint16_t key;
    } cases[] = {
        {'[', "A", keys::up},      {'O', "D", keys::left},
        {'O', "P", keys::F(1)},    {'[', "Z", keys::shiftTab},
        {'[', "3~", keys::del},    {'[', "21~", keys::F(10)},
        {'[', "5~", keys::pageUp}, {'[', "1;5C", 0},
        {'[', "99~", 0},           {'[', "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LateSequenceKey(c.introducer, c.body), c.key) << c.introducer << c.body;
}

TEST(TerminalMapping, EveryAttributeHasItsOwnPairWithinTheTerminalsPairs) {
    for (int mode : {16, 8}) {
        const int pairs = mode == 16 ? 256 : 64;
        std::set<int> used;
        for (int a = 0; a < 256; ++a) {
            const PairChoice c = ColourPairChoose(static_cast<uint8_t>(a), mode);
            ASSERT_GE(c.pair, 0);
            ASSERT_LT(c.pair, pairs);
            if (mode == 16) {
                EXPECT_TRUE(used.insert(c.pair).second) << "attribute " << a;
            }
        }
        // Pair 0 is the one pair that cannot be defined: white on black.
        const uint8_t white = mode == 16 ? 0x0F : 0x07;
        EXPECT_EQ(ColourPairChoose(white, mode).pair, 0);
    }
    // Colours: yellow on blue (0x1E); 8 colours show the bright yellow as bold.
    PairChoice c16 = ColourPairChoose(0x1E, 16);
    EXPECT_EQ(c16.foreground, COLOR_YELLOW + 8);
    EXPECT_EQ(c16.background, COLOR_BLUE);
    EXPECT_FALSE(c16.bold);
    PairChoice c8 = ColourPairChoose(0x1E, 8);
    EXPECT_EQ(c8.foreground, COLOR_YELLOW);
    EXPECT_TRUE(c8.bold);
    // Monochrome: reverse for light backgrounds, bold for bright, underline for 01.
    struct Mono {
        uint8_t attr;
        bool reverse, bold, underline;
    } mono[] = {{0x07, false, false, false},
                {0x0F, false, true, false},
                {0x70, true, false, false},
                {0x7F, true, true, false},
                {0x01, false, false, true}};
    for (const Mono& m : mono) {
        const PairChoice c = ColourPairChoose(m.attr, 0);
        EXPECT_EQ(c.pair, 0);
        EXPECT_EQ(c.reverse, m.reverse) << int(m.attr);
        EXPECT_EQ(c.bold, m.bold) << int(m.attr);
        EXPECT_EQ(c.underline, m.underline) << int(m.attr);
    }
}

TEST(TerminalMapping, TypedCharactersBecomeCodePageKeysOrAreRefused) {
    struct Case {
        char32_t code;
        InputKind kind;
        uint16_t key;
    } cases[] = {
        {U'a', InputKind::key, 'a'},
        {U'\u00FC', InputKind::key, 0x81},
        {U'\u2591', InputKind::key, 0xB0},
        {U'\r', InputKind::key, keys::enter},
        {U'\t', InputKind::key, keys::tab},
        {0x7F, InputKind::key, keys::backspace},
        {U'\x19', InputKind::key, keys::Ctrl('Y')},
        {U'\u20AC', InputKind::refused, 0},
        {U'\U0001F600', InputKind::refused, 0},
    };
    for (const Case& c : cases) {
        const TerminalInput in = InputFromUnicode(c.code);
        EXPECT_EQ(in.kind, c.kind) << static_cast<uint32_t>(c.code);
        if (c.kind == InputKind::key) {
            EXPECT_EQ(in.key, c.key) << static_cast<uint32_t>(c.code);
        }
    }
}

}  // namespace
