/*
 * Asks the terminal for 25 or 50 rows, waits for it, and then fits the application to the size the
 * terminal really has. Toggle goes through Change, and only a request for a different number of
 * rows touches the terminal. The size from before the first such request is kept, and the
 * destructor asks for it back, so the application must outlive the switch.
 */
#include "ui/screen_mode.h"

#include "ui/application.h"
#include "ui/message_box.h"

namespace ui {

namespace {

constexpr const char* notFollowedNotice =
    "Screen Size Not Changed\n\nThe terminal does not let the\nprogram change its size.";

}  // namespace

int ScreenModeSwitch::followWaitMs = 500;

bool ScreenModeValid(uint16_t mode) {
    const uint16_t kind = mode & 0xFF;
    const bool known =
        kind == screenModeColour || kind == screenModeBlackWhite || kind == screenModeMonochrome;
    // A bit outside the low byte and the row bit makes the word invalid: 0x0103 passes, 0x0203
    // does not.
    return known && (mode & ~(0xFF | screenModeFont8x8)) == 0;
}

int ScreenModeRows(uint16_t mode) {
    return (mode & screenModeFont8x8) ? 50 : 25;
}

ScreenModeSwitch::~ScreenModeSwitch() {
    Restore();
}

bool ScreenModeSwitch::Change(uint16_t mode) {
    if (!ScreenModeValid(mode)) return false;
    platform::TerminalBackend& terminal = app_.Terminal();
    const int rows = ScreenModeRows(mode);
    // Kept to judge the direction: from 25 towards 50, a terminal that stops at 43 gives 18 * 25 >
    // 0, which counts as followed.
    const int before = terminal.Rows();
    bool followed = true;
    if (rows != before) {
        if (!changed_) {
            changed_ = true;
            originalColumns_ = terminal.Columns();
            originalRows_ = terminal.Rows();
        }
        // Followed when the rows moved the way asked, even if the terminal
        // could not give them all (a window as high as the display).
        followed = terminal.SizeRequest(terminal.Columns(), rows) &&
                   terminal.SizeAwait(followWaitMs) &&
                   (terminal.Rows() - before) * (rows - before) > 0;
    }
    // The row bit stays that of the present mode, while the new low byte still applies.
    if (!followed)
        mode = static_cast<uint16_t>((mode & ~screenModeFont8x8) |
                                     (app_.ScreenMode() & screenModeFont8x8));
    const AppPalette colours = app_.PaletteInUse();
    app_.ScreenModeSet(mode);
    app_.PaletteInUse() = colours;
    app_.SizeFollow();
    app_.RepaintAll();
    if (!followed) MessageBoxRun(notFollowedNotice, MessageKind::information);
    return followed;
}

bool ScreenModeSwitch::Toggle() {
    return Change(app_.ScreenMode() ^ screenModeFont8x8);
}

void ScreenModeSwitch::Restore() {
    if (!changed_) return;
    // Cleared first, so the destructor does nothing after an explicit call.
    changed_ = false;
    platform::TerminalBackend& terminal = app_.Terminal();
    if (terminal.Columns() != originalColumns_ || terminal.Rows() != originalRows_)
        terminal.SizeRequest(originalColumns_, originalRows_);
}

}  // namespace ui
