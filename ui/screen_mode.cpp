#include "ui/screen_mode.h"

#include "ui/application.h"

namespace ui {

bool ScreenModeValid(uint16_t mode) {
    const uint16_t kind = mode & 0xFF;
    const bool known =
        kind == screenModeColour || kind == screenModeBlackWhite || kind == screenModeMonochrome;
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
    if (!changed_ && rows != terminal.Rows()) {
        changed_ = true;
        originalColumns_ = terminal.Columns();
        originalRows_ = terminal.Rows();
    }
    const AppPalette colours = app_.PaletteInUse();
    app_.ScreenModeSet(mode);
    app_.PaletteInUse() = colours;
    if (rows != terminal.Rows()) terminal.SizeRequest(terminal.Columns(), rows);
    app_.SizeFollow();
    app_.RepaintAll();
    return true;
}

void ScreenModeSwitch::Toggle() {
    Change(app_.ScreenMode() ^ screenModeFont8x8);
}

void ScreenModeSwitch::Restore() {
    if (!changed_) return;
    changed_ = false;
    platform::TerminalBackend& terminal = app_.Terminal();
    if (terminal.Columns() != originalColumns_ || terminal.Rows() != originalRows_)
        terminal.SizeRequest(originalColumns_, originalRows_);
}

}  // namespace ui
