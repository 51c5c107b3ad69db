/*
 * Draws a marked text and hands the focus to a linked view when the label is clicked or its
 * shortcut is typed. HandleEvent sends both cases to LinkFocus, and redraws on the link's focus
 * notices because Draw picks its colours from the link's focus. The link may be empty, and the
 * label then reacts to neither.
 */
#include "ui/label.h"

#include "ui/commands.h"
#include "ui/group.h"
#include "ui/shortcut_match.h"

namespace ui {

namespace {
constexpr uint8_t labelPalette[] = {DialogColour::labelNormal, DialogColour::labelSelected,
                                    DialogColour::labelShortcut, DialogColour::labelShortcut};
}

// The shortcut is taken from the base class's text_, since the parameter `text` has already been
// moved from.
Label::Label(const Rect& bounds, std::string text, View* link)
    : StaticText(bounds, std::move(text)), link_(link), shortcut_(MarkedTextShortcut(text_)) {
    options |= optPreProcess | optPostProcess;
}

PaletteSpan Label::PaletteGet() const {
    return labelPalette;
}

void Label::Draw(DrawContext& dc) {
    bool lit = link_ && link_->Focused();
    uint8_t attr = dc.Colour(lit ? 2 : 1);
    uint8_t mark = dc.Colour(lit ? 4 : 3);
    dc.Fill(Extent(), ' ', attr);
    // One column of space before the text, as every label of the program is laid out.
    dc.TextMarked(1, 0, text_, attr, mark);
}

void Label::LinkFocus(Event& ev) {
    View* link = link_.get();
    if (!link) return;
    if (link->Selectable()) link->Focus();
    // The event is consumed even when the link cannot be selected, so no other view acts on it.
    ev.Consume(this);
}

void Label::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    switch (ev.kind) {
        case EventKind::mousePress:
            if (ev.mouse.changed == mouseLeft && link_) LinkFocus(ev);
            break;
        case EventKind::keyPress: {
            if (shortcut_ == 0 || !link_) break;
            bool alt = keys::AltLetter(ev.key.code) == shortcut_;
            // A plain letter counts only in the post-process phase; taken earlier, it could never
            // be typed into a focused input line.
            bool plain = Owner() && Owner()->PhaseGet() == Group::Phase::postProcess &&
                         keys::IsCharacter(ev.key.code) && ShortcutMatches(ev.key.code, shortcut_);
            if (alt || plain) LinkFocus(ev);
            break;
        }
        case EventKind::broadcast:
            if ((ev.message.command == cmFocusGainedNotice ||
                 ev.message.command == cmFocusLostNotice) &&
                link_ && ev.message.info == link_.get())
                DrawView();
            break;
        default:
            break;
    }
}

}  // namespace ui
