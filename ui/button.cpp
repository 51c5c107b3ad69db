/*
 * Turns clicks, keys and the default-press broadcast into one action, Press, which notifies the
 * owning group and then issues the command. HandleEvent sorts the events; a mouse press is
 * followed in a nested tracking loop until it ends, while a key press acts at once. Both paths
 * share down_, which Draw reads to show the pushed-in look. The disabled state mirrors whether the
 * command is enabled and is brought up to date when the change of commands is broadcast.
 */
#include "ui/button.h"

#include "ui/application.h"
#include "ui/commands.h"
#include "ui/group.h"
#include "ui/shortcut_match.h"

namespace ui {

namespace {

// Draw asks for these by position, counted from 1 (Colour(4) is the disabled face), so the order
// here and the numbers there must change together.
constexpr uint8_t buttonPalette[] = {DialogColour::buttonNormal,   DialogColour::buttonDefault,
                                     DialogColour::buttonSelected, DialogColour::buttonDisabled,
                                     DialogColour::buttonShortcut, DialogColour::buttonShortcut,
                                     DialogColour::buttonShortcut, DialogColour::buttonShadow};

// Shadow characters: lower half block beside the first row, full block beside
// the others, upper half blocks under the button.
constexpr uint8_t shadowBeside = 0xDC;
constexpr uint8_t shadowBesideLower = 0xDB;
constexpr uint8_t shadowUnder = 0xDF;
// Marks of the focused button on screens without colour.
constexpr uint8_t markerLeft = 0xAF;   // right-pointing double angle
constexpr uint8_t markerRight = 0xAE;  // left-pointing double angle

}  // namespace

int Button::pressShowMs = 100;

Button::Button(const Rect& bounds, std::string title, uint16_t command, uint8_t flags)
    : View(bounds),
      title_(std::move(title)),
      command_(command),
      flags_(flags),
      shortcut_(MarkedTextShortcut(title_)) {
    // Pre- and post-processing let the button see keys while another view has the focus; KeyPress
    // decides which of them count in which phase.
    options |= optSelectable | optFirstClick | optPreProcess | optPostProcess;
    if (!CommandEnabled(command_)) state |= stateDisabled;
}

PaletteSpan Button::PaletteGet() const {
    return buttonPalette;
}

void Button::Draw(DrawContext& dc) {
    int w = Size().x;
    int h = Size().y;
    uint8_t face, mark;
    if (StateHas(stateDisabled)) {
        face = dc.Colour(4);
        mark = face;
    } else if (Focused()) {
        face = dc.Colour(3);
        mark = dc.Colour(7);
    } else if (AmDefault()) {
        face = dc.Colour(2);
        mark = dc.Colour(6);
    } else {
        face = dc.Colour(1);
        mark = dc.Colour(5);
    }
    uint8_t shadow = dc.Colour(8);
    int faceWidth = w - 2;  // columns 1 .. w-2; w-1 is the shadow
    int shift = down_ ? 1 : 0;
    // The last row is kept for the shadow, so the title is centred in the rows above it: row 0 for
    // heights 2 and 3, row 1 for height 4. A button one row high has no shadow row.
    int titleRow = h > 1 ? (h - 2) / 2 : 0;
    for (int y = 0; y < std::max(1, h - 1); ++y) {
        dc.Row(0, y, w, ' ', shadow);
        dc.Row(1 + shift, y, faceWidth, ' ', face);
        // Pushed in, the face moves one column right and covers the shadow column, so the shadow
        // character must be left out or it would overwrite the face.
        if (!down_) dc.Put(w - 1, y, y == 0 ? shadowBeside : shadowBesideLower, shadow);
        if (y == titleRow) {
            int len = MarkedTextWidth(title_);
            // For a button 10 wide the face has 8 columns; a title of width 2 starts at 1 + (8 -
            // 2) / 2 = 4. A title wider than the face starts at column 1.
            int x = (flags_ & buttonLeftJust) ? 1 : 1 + std::max(0, (faceWidth - len) / 2);
            dc.TextMarked(x + shift, y, title_, face, mark);
        }
    }
    // Without colours a focused button and the default one may look alike:
    // the focused one is marked at both ends of its face.
    if (Focused() && !down_ && w >= 4) {
        Application* app = ApplicationGet();
        if (app && app->PaletteModeGet() != PaletteMode::colour) {
            dc.Put(1, titleRow, markerLeft, face);
            dc.Put(w - 2, titleRow, markerRight, face);
        }
    }
    if (h > 1) {
        dc.Row(0, h - 1, w, ' ', shadow);
        if (!down_) dc.Row(2, h - 1, w - 2, shadowUnder, shadow);
    }
}

// The notice must stay ahead of the command in both branches, because its receivers act before the
// command takes effect. The broadcast form reaches the owner's views before Press returns; the
// other form queues the command.
void Button::Press() {
    if (Group* owner = Owner()) owner->Broadcast(cmButtonPressNotice, this);
    if (flags_ & buttonBroadcast) {
        if (Group* owner = Owner()) owner->Broadcast(command_, this);
    } else {
        EventPut(Event::Command(command_));
    }
}

void Button::EnabledFollow() {
    bool off = !CommandEnabled(command_);
    if (off != StateHas(stateDisabled)) {
        StateSet(stateDisabled, off);
        DrawView();
    }
}

// Only buttons count: focus on an input line, say, leaves the built-in default in force, while
// focus on Cancel takes it away from OK.
bool Button::FocusedButtonBeside() const {
    if (!Owner()) return false;
    for (View* v : Owner()->CreationOrder())
        if (v != this && v->Focused() && dynamic_cast<Button*>(v)) return true;
    return false;
}

bool Button::AmDefault() const {
    if (Focused()) return true;
    return IsDefault() && !FocusedButtonBeside();
}

void Button::KeyPress(Event& ev) {
    bool hit = false;
    // Alt+letter is accepted in any phase. The plain letter further down needs the post-process
    // phase or the focus, so that a focused text field gets the letter first.
    if (shortcut_ != 0 && keys::AltLetter(ev.key.code) == shortcut_) {
        hit = true;
    } else if (Focused() && ev.key.code == keys::space) {
        hit = true;
    } else if (Focused() && ev.key.code == keys::enter) {
        hit = true;  // the focused button is the default
    } else if (keys::IsCharacter(ev.key.code) && ShortcutMatches(ev.key.code, shortcut_) &&
               Owner() && (Owner()->PhaseGet() == Group::Phase::postProcess || Focused())) {
        hit = true;
    }
    if (!hit) return;
    ev.Consume(this);
    // The command goes first; the pushed-in look is drawn with its effect and
    // taken back by a timer, so that it never holds the command up.
    if (Application* app = ApplicationGet(); app && pressShowMs > 0) {
        down_ = true;
        DrawView();
        // The timer is tied to this view, so the captured pointer is not used once the button is
        // gone, for instance when its command closed the dialog.
        app->TimerStart(pressShowMs, *this, [this] {
            down_ = false;
            DrawView();
        });
    }
    Press();
}

void Button::MousePress(Event& ev) {
    if (ev.mouse.changed != mouseLeft) return;
    down_ = true;
    DrawView();
    bool inside = true;
    // Tracking works on a copy, which leaves the original event to be consumed at the end.
    Event track = ev;
    while (MouseTrack(track)) {
        bool now = ContainsGlobal(track.mouse.where);
        if (now != down_) {
            down_ = now;
            DrawView();
        }
    }
    // A release counts by where it happened, so letting go outside cancels the press. If tracking
    // ended in some other way, the last look drawn decides.
    inside = track.kind == EventKind::mouseRelease ? ContainsGlobal(track.mouse.where) : down_;
    down_ = false;
    DrawView();
    ev.Consume(this);
    if (inside) Press();
}

void Button::HandleEvent(Event& ev) {
    if (ev.kind == EventKind::mousePress && StateHas(stateDisabled)) {
        ev.Consume(this);
        return;
    }
    View::HandleEvent(ev);
    switch (ev.kind) {
        case EventKind::mousePress:
            MousePress(ev);
            break;
        case EventKind::keyPress:
            if (!StateHas(stateDisabled)) KeyPress(ev);
            break;
        case EventKind::broadcast:
            // AmDefault picks the button that answers, and consuming the broadcast marks it as
            // taken.
            if (ev.message.command == cmDefaultPress && AmDefault() && !StateHas(stateDisabled)) {
                ev.Consume(this);
                Press();
            } else if (ev.message.command == cmCommandsChanged) {
                EnabledFollow();
            } else if (ev.message.command == cmFocusGainedNotice ||
                       ev.message.command == cmFocusLostNotice) {
                // Which button looks like the default depends on the focus of its neighbours, so a
                // focus change elsewhere in the group also needs a redraw here.
                DrawView();
            }
            break;
        default:
            break;
    }
}

}  // namespace ui
