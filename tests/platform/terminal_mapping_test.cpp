// The ncurses terminal's translations: curses keys, mouse button states,
// colour pairs; and the typed-character conversion shared by the terminals.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/terminal/key_codes.h"
#include "platform/terminal/ncurses_mapping.h"
#include "platform/terminal/terminal_backend.h"

using namespace platform;

namespace {

// Runs tables of raw terminal input through the translation functions behind the ncurses terminal
// and compares the results, without starting curses or needing a screen. Keys and escape sequences
// map one value to one key, with 0 for "no key". The mouse functions also take the set of held
// buttons by reference: they read it to tell a drag from a move and leave the new set in it for
// the next call, so the order of mouse calls matters. Colour attributes become a pair plus bold,
// reverse and underline, depending on how many colours the terminal has.
TEST(TerminalMapping, CursesKeys) {
    // Stands in for the codes past KEY_MAX that ncurses hands out at run time for extended keys.
    // KEY_MAX + 7 is in the map and gives its key; KEY_MAX + 8 is not and must give 0.
    const std::map<int, uint16_t> extended{{KEY_MAX + 7, keys::ctrlLeft}};
    // Curses numbers function keys straight on through the modifiers, twelve to a group: F(13) is
    // 12 + 1, so Shift F1; F(29) is 24 + 5, so Ctrl F5; F(51) is 48 + 3, so Alt F3. F(40) falls
    // between the Ctrl and Alt groups and gives 0.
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

// The expected half of a comparison. `buttons` is the held set after the action, so a release
// lists what is still down, not what was let go.
struct Action {
    MouseAction action;
    uint8_t changed;
    uint8_t buttons;
};
// Lets a translation be checked against a brace-written table row; just these three fields take
// part.
bool operator==(const MouseTranslation& t, const Action& a) {
    return t.action == a.action && t.changed == a.changed && t.buttons == a.buttons;
}
// Failure text for a whole list of actions. to_string prints the uint8_t fields as numbers, where
// streaming them directly would print raw characters.
std::string Describe(const std::vector<MouseTranslation>& ts) {
    std::string s;
    for (const MouseTranslation& t : ts)
        s += "(" + std::to_string(int(t.action)) + "," + std::to_string(t.changed) + "," +
             std::to_string(t.buttons) + ")";
    return s;
}

constexpr MouseAction press = MouseAction::press, release = MouseAction::release,
                      move = MouseAction::move;

TEST(TerminalMapping, MouseStatesAsActions) {
    // Each state from the held set `before`: what it stands for, in order.
    struct Case {
        unsigned long state;
        uint8_t before;
        // The held set runs through the list. A left click with the right button down gives a
        // press with left and right held, then a release with right alone. A state of 0 counts as
        // motion.
        std::vector<Action> actions;
    } const cases[] = {
        {BUTTON1_PRESSED, 0, {{press, mouseLeft, mouseLeft}}},
        {BUTTON1_RELEASED, mouseLeft, {{release, mouseLeft, 0}}},
        {BUTTON2_PRESSED, 0, {{press, mouseMiddle, mouseMiddle}}},
        {BUTTON3_PRESSED, mouseLeft, {{press, mouseRight, mouseLeft | mouseRight}}},
        {BUTTON3_RELEASED, mouseLeft | mouseRight, {{release, mouseRight, mouseLeft}}},
        // A press and release folded into a click: both, nothing lost.
        {BUTTON1_CLICKED, 0, {{press, mouseLeft, mouseLeft}, {release, mouseLeft, 0}}},
        {BUTTON3_CLICKED, 0, {{press, mouseRight, mouseRight}, {release, mouseRight, 0}}},
        {BUTTON1_CLICKED,
         mouseRight,
         {{press, mouseLeft, mouseLeft | mouseRight}, {release, mouseLeft, mouseRight}}},
        {BUTTON1_DOUBLE_CLICKED,
         0,
         {{press, mouseLeft, mouseLeft},
          {release, mouseLeft, 0},
          {press, mouseLeft, mouseLeft},
          {release, mouseLeft, 0}}},
        {BUTTON2_TRIPLE_CLICKED,
         0,
         {{press, mouseMiddle, mouseMiddle},
          {release, mouseMiddle, 0},
          {press, mouseMiddle, mouseMiddle},
          {release, mouseMiddle, 0},
          {press, mouseMiddle, mouseMiddle},
          {release, mouseMiddle, 0}}},
        // The wheel, with or without a button held.
        {BUTTON4_PRESSED, 0, {{MouseAction::wheelUp, 0, 0}}},
        {BUTTON5_PRESSED, mouseLeft, {{MouseAction::wheelDown, 0, mouseLeft}}},
        {BUTTON4_CLICKED, 0, {{MouseAction::wheelUp, 0, 0}}},
        // Motion: a drag while a button is held, a move otherwise.
        {REPORT_MOUSE_POSITION, mouseLeft, {{move, 0, mouseLeft}}},
        {REPORT_MOUSE_POSITION, 0, {{move, 0, 0}}},
        {0, mouseRight, {{move, 0, mouseRight}}},
        // Modifier keys with a press change nothing about the press.
        {BUTTON1_PRESSED | BUTTON_SHIFT, 0, {{press, mouseLeft, mouseLeft}}},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, since the call changes it; no row depends on the one before.
        uint8_t held = c.before;
        const std::vector<MouseTranslation> got = CursesMouseTranslate(c.state, held);
        // Must stop the test on a mismatch: the loop below indexes c.actions by the size of `got`.
        ASSERT_EQ(got.size(), c.actions.size()) << std::hex << c.state << " " << Describe(got);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(got[i] == c.actions[i]) << std::hex << c.state << " " << Describe(got);
        // The caller's set has to agree with the last action, or the next report would start from
        // the wrong buttons. back() relies on no row having an empty action list.
        EXPECT_EQ(held, c.actions.back().buttons) << std::hex << c.state;
    }
}

TEST(TerminalMapping, MouseMaskAsksForPressesAndReleasesButNoClicks) {
    // The bits are tested one at a time below, because a test against several joined bits would
    // pass with just one of them set.
    const unsigned long mask = CursesMouseMask();
    for (unsigned long wanted :
         {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON3_PRESSED,
          BUTTON3_RELEASED, BUTTON4_PRESSED, BUTTON5_PRESSED, REPORT_MOUSE_POSITION})
        EXPECT_TRUE(mask & wanted) << std::hex << wanted;
    // Asking for any click lets curses fold a press and release into one.
    for (unsigned long folded :
         {BUTTON1_CLICKED, BUTTON1_DOUBLE_CLICKED, BUTTON1_TRIPLE_CLICKED, BUTTON2_CLICKED,
          BUTTON3_CLICKED, BUTTON3_DOUBLE_CLICKED, BUTTON4_CLICKED, BUTTON5_CLICKED})
        EXPECT_FALSE(mask & folded) << std::hex << folded;
}

TEST(TerminalMapping, MouseReportsReadTogetherComeOutOldestFirst) {
    // getmouse gives the newest first: here a release at (5, 2) read before
    // the press at (4, 2) that came before it, and motion before both.
    uint8_t held = 0;
    // Taken in this order, the release would come before its press and the left button would stay
    // held at the end. Taken backwards, held goes 0, left, left, 0, which is what makes the motion
    // at (5, 2) a drag.
    const std::vector<CursesMouseEvent> newestFirst{
        {5, 2, BUTTON1_RELEASED},
        {5, 2, REPORT_MOUSE_POSITION},
        {4, 2, BUTTON1_PRESSED},
        {3, 1, REPORT_MOUSE_POSITION},
    };
    // One time is given for the whole batch, and each resulting input must carry it.
    const std::vector<TerminalInput> got = CursesMouseEventsOrder(newestFirst, held, 1234);
    struct Want {
        MouseAction action;
        int x, y;
        uint8_t buttons;
    } const want[] = {
        {move, 3, 1, 0},
        {press, 4, 2, mouseLeft},
        {move, 5, 2, mouseLeft},  // a drag
        {release, 5, 2, 0},
    };
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, InputKind::mouse) << i;
        EXPECT_EQ(got[i].action, want[i].action) << i;
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].buttons, want[i].buttons) << i;
        EXPECT_EQ(got[i].timeMs, 1234u) << i;
    }
    // The press and release cancel out, so the click below starts with no button held.
    EXPECT_EQ(held, 0);
    // A click folded by curses in the same read still yields its press.
    const std::vector<TerminalInput> click =
        CursesMouseEventsOrder({{9, 0, BUTTON1_CLICKED}}, held, 0);
    ASSERT_EQ(click.size(), 2u);
    EXPECT_EQ(click[0].action, press);
    EXPECT_EQ(click[0].changed, mouseLeft);
    EXPECT_EQ(click[1].action, release);
    // Both halves of a folded click take the position of the single report they came from.
    EXPECT_EQ(click[1].x, 9);
    EXPECT_TRUE(CursesMouseEventsOrder({}, held, 0).empty());
}

TEST(TerminalMapping, MouseReportsReadByTheTerminalItself) {
    // Shared by all the steps, unlike the table test above: each row starts from the buttons the
    // previous one left, so rows cannot be reordered freely.
    uint8_t held = 0;
    // In xterm's button codes 32 marks motion and 64 the wheel. Code 3 is a release that names no
    // button, so it is settled from the held set: left is down, so left is released. The SGR form
    // keeps the button number, here 2 for right, and flags the release separately.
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
    // `body` is what follows the introducer, '[' or 'O', with the final character included. An
    // unknown number, a modified key such as "1;5C" and an empty body all give 0 instead of a near
    // match.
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
        // Foreground times background colours: 16 * 16 = 256 and 8 * 8 = 64. Curses pair numbers
        // run from 0, so the limit itself is already out of range.
        const int pairs = mode == 16 ? 256 : 64;
        std::set<int> used;
        for (int a = 0; a < 256; ++a) {
            const PairChoice c = ColourPairChoose(static_cast<uint8_t>(a), mode);
            ASSERT_GE(c.pair, 0);
            ASSERT_LT(c.pair, pairs);
            // Just 16 colours leave room for a pair per attribute. With 8, the 256 attributes have
            // to share 64 pairs, so repeats are expected.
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
    // The attribute's colour bits are ordered differently from curses: the low digit E is 8 + 6,
    // and 6 is yellow, which curses numbers 3, so the result is 3 + 8 = 11. The high digit 1 is
    // blue, which curses numbers 4.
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
        // Mode 0 means no colours: everything stays in pair 0 and the look is carried by the three
        // flags. 0x7F, for example, sets both reverse and bold.
        const PairChoice c = ColourPairChoose(m.attr, 0);
        EXPECT_EQ(c.pair, 0);
        EXPECT_EQ(c.reverse, m.reverse) << int(m.attr);
        EXPECT_EQ(c.bold, m.bold) << int(m.attr);
        EXPECT_EQ(c.underline, m.underline) << int(m.attr);
    }
}

TEST(TerminalMapping, TypedCharactersBecomeCodePageKeysOrAreRefused) {
    // Characters in the code page come back as its byte, such as 0x81 for u with diaeresis, and
    // control codes as keys: 0x19 is 25, the place of Y in the alphabet, so Ctrl Y. A character
    // the code page lacks is refused, not replaced by a lookalike.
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
        // A refused character has no meaningful key, so the 0 in those rows is not compared.
        if (c.kind == InputKind::key) {
            EXPECT_EQ(in.key, c.key) << static_cast<uint32_t>(c.code);
        }
    }
}

TEST(KeypadCharacter, TheKeypadInItsApplicationModeTypesItsCharacters) {
    // Keypad finals lie 0x40 above the character they type: 'k' is 0x6B and '+' is 0x2B.
    // Subtracting is not enough on its own, though: 'A', an arrow key's final, and 'z' must give
    // 0.
    const std::pair<char, char> finals[] = {{'k', '+'},  {'m', '-'}, {'j', '*'}, {'o', '/'},
                                            {'n', '.'},  {'l', ','}, {'p', '0'}, {'y', '9'},
                                            {'M', '\r'}, {'A', 0},   {'z', 0}};
    for (const auto& [final, c] : finals) EXPECT_EQ(KeypadCharacter(final), c) << final;
    // The overload for terminfo capability names. A name that is not a keypad character, like
    // kLFT5, gives 0 as well.
    EXPECT_EQ(KeypadCharacter("kpADD"), '+');
    EXPECT_EQ(KeypadCharacter("kpSUB"), '-');
    EXPECT_EQ(KeypadCharacter("kLFT5"), 0);
}

}  // namespace
