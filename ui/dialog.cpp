/*
 * Adds dialog behaviour to a window. An event goes to Window::HandleEvent first, and only what
 * that leaves unconsumed is looked at here. Esc and Enter are turned into a command and a
 * broadcast, while the ending commands are acted on only when the dialog runs modally and Valid
 * agrees.
 */
#include "ui/dialog.h"

#include "ui/commands.h"

namespace ui {

namespace {

// Filled at compile time with 32 consecutive entries: First = 64 gives 64 to 95.
template <uint8_t First>
struct DialogPalette {
    uint8_t entries[32];
    constexpr DialogPalette() : entries() {
        for (int i = 0; i < 32; ++i) entries[i] = static_cast<uint8_t>(First + i);
    }
};

constexpr DialogPalette<32> grayDialog;
constexpr DialogPalette<64> blueDialog;
constexpr DialogPalette<96> cyanDialog;

}  // namespace

bool DialogEndCommand(uint16_t command) {
    return command == cmOk || command == cmCancel || command == cmYes || command == cmNo;
}

Dialog::Dialog(const Rect& bounds, std::string title) : Window(bounds, std::move(title), 0) {
    flags = windowMove | windowClose;
    scheme = WindowScheme::gray;
    growMode = 0;
}

PaletteSpan Dialog::PaletteGet() const {
    switch (scheme) {
        case WindowScheme::blue:
            return blueDialog.entries;
        case WindowScheme::cyan:
            return cyanDialog.entries;
        case WindowScheme::gray:
            break;
    }
    return grayDialog.entries;
}

bool Dialog::Valid(uint16_t command) {
    if (command == cmCancel) return true;
    return Window::Valid(command);
}

void Dialog::HandleEvent(Event& ev) {
    Window::HandleEvent(ev);
    switch (ev.kind) {
        case EventKind::keyPress:
            if (ev.key.code == keys::esc) {
                ev.Consume(this);
                // Esc ends nothing itself; the cancel command is left to the command case below.
                EventPut(Event::Command(cmCancel));
            } else if (ev.key.code == keys::enter) {
                // Enter stays unconsumed when the broadcast returns false.
                if (Broadcast(cmDefaultPress)) ev.Consume(this);
            }
            break;
        case EventKind::command:
            if (StateHas(stateModal) && DialogEndCommand(ev.message.command)) {
                uint16_t command = ev.message.command;
                ev.Consume(this);
                // A refusal leaves the dialog running, with the command already consumed.
                if (Valid(command)) EndModal(command);
            }
            break;
        default:
            break;
    }
}

}  // namespace ui
