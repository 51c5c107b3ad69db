/*
 * Records the text of a linked input line under a history number and lets the user bring an
 * earlier text back. HandleEvent turns a left click, or Down in the line, into DropDown, and the
 * focus-lost and button-press broadcasts into Record. DropDown runs a HistoryWindow modally in the
 * owner group and puts the chosen entry into the line. The link can be empty, so it is tested
 * before the line is used.
 */
#include "ui/history_button.h"

#include <algorithm>
#include <memory>

#include "ui/commands.h"
#include "ui/group.h"
#include "ui/history_list.h"
#include "ui/history_window.h"

namespace ui {

namespace {
constexpr uint8_t historyButtonPalette[] = {DialogColour::historyButton,
                                            DialogColour::historySides};
constexpr uint8_t sideLeft = 0xDE;   // right half block
constexpr uint8_t arrowDown = 0x19;  // down arrow
constexpr uint8_t sideRight = 0xDD;  // left half block
// Entries shown at once in the drop-down list.
constexpr int entriesShown = 7;
}  // namespace

HistoryButton::HistoryButton(const Rect& bounds, InputLine* link, int historyId)
    : View(bounds), link_(link), historyId_(historyId) {
    options |= optPostProcess;
}

PaletteSpan HistoryButton::PaletteGet() const {
    return historyButtonPalette;
}

void HistoryButton::Draw(DrawContext& dc) {
    uint8_t arrow = dc.Colour(1);
    uint8_t sides = dc.Colour(2);
    dc.Fill(Extent(), ' ', sides);
    dc.Put(0, 0, sideLeft, sides);
    dc.Put(1, 0, arrowDown, arrow);
    dc.Put(2, 0, sideRight, sides);
}

void HistoryButton::Record() {
    if (InputLine* line = link_.get()) HistoryAdd(historyId_, line->Text());
}

void HistoryButton::DropDown() {
    InputLine* line = link_.get();
    Group* owner = Owner();
    // The line's bounds are used below as positions in the owner, which holds only when both views
    // share that group.
    if (!line || !owner || line->Owner() != owner) return;
    if (!line->Focused()) {
        line->Focus();
        if (!line->Focused()) return;
    }
    // Recording comes before the count, so the text typed just now already has its row in the
    // list.
    Record();
    // Under the line, one column wider on each side for the frame; above it
    // when the window has too little room below.
    int rows = static_cast<int>(
        std::max<size_t>(1, std::min<size_t>(HistoryCount(historyId_), entriesShown)));
    Rect at = line->Bounds();
    Rect area = owner->Extent();
    // A line at columns 10 to 30 on row 5 with three entries gives columns 9 to 31 and rows 6 to
    // 11, ends exclusive: three entry rows and two for the frame.
    Rect r(at.a.x - 1, at.b.y, at.b.x + 1, at.b.y + rows + 2);
    if (r.b.y > area.b.y) {
        int roomBelow = area.b.y - at.b.y;
        int roomAbove = at.a.y;
        if (roomAbove > roomBelow)
            r = Rect(r.a.x, std::max(0, at.a.y - rows - 2), r.b.x, at.a.y);
        else
            r.b.y = area.b.y;
    }
    r = r.Intersected(area);
    if (r.Height() < 3 || r.Width() < 4) return;

    auto window = std::make_unique<HistoryWindow>(r, historyId_);
    HistoryWindow& shown = *window;
    uint16_t result = owner->ExecView(shown);
    // Chosen reads the window's viewer, so the text is copied out before the window is destroyed.
    std::string chosen = result == cmOk ? shown.Chosen() : std::string();
    window.reset();
    // Other events ran during the modal loop, so the link is looked up afresh instead of reusing
    // `line`.
    if (InputLine* still = link_.get()) {
        // The line keeps the focus, whatever the window's loop selected meanwhile.
        if (still->Owner() && still->Selectable()) still->Focus();
        if (result == cmOk) {
            still->TextSet(chosen);
            still->SelectAll(still->Focused());
        }
    }
}

void HistoryButton::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    switch (ev.kind) {
        case EventKind::mousePress:
            if (ev.mouse.changed != mouseLeft) return;
            ev.Consume(this);
            DropDown();
            break;
        case EventKind::keyPress:
            if (ev.key.code == keys::down && link_ && link_->Focused()) {
                ev.Consume(this);
                DropDown();
            }
            break;
        case EventKind::broadcast:
            // The extra test of link_ keeps a notice with a null info from matching an empty link.
            if ((ev.message.command == cmFocusLostNotice && ev.message.info == link_.get() &&
                 link_) ||
                ev.message.command == cmButtonPressNotice)
                Record();
            break;
        default:
            break;
    }
}

}  // namespace ui
