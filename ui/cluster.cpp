/*
 * Lays out items in columns, moves a cursor among them and keeps their shared 16-bit value. The
 * base class handles keys, mouse, drawing and the data record, and leaves the meaning of the value
 * to Mark, Press and MovedTo. Check boxes flip one bit on a press; radio buttons store an index
 * and also take it when the cursor moves. Drawing, hit testing and cursor placement share ColumnX
 * and the row count, so they agree on where an item is.
 */
#include "ui/cluster.h"

#include <algorithm>

#include "ui/group.h"
#include "ui/shortcut_match.h"

namespace ui {

namespace {

constexpr uint8_t clusterPalette[] = {DialogColour::clusterNormal, DialogColour::clusterSelected,
                                      DialogColour::clusterShortcut, DialogColour::clusterShortcut,
                                      DialogColour::clusterDisabled};
// Brackets and mark take five columns before the text: " [X] ".
constexpr int iconWidth = 5;

}  // namespace

Cluster::Cluster(const Rect& bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)) {
    options |= optSelectable | optFirstClick | optPreProcess | optPostProcess;
    // Column 2 of the five-column icon is the mark itself, between the brackets.
    CursorSet(2, 0);
    CursorShow();
}

PaletteSpan Cluster::PaletteGet() const {
    return clusterPalette;
}

void Cluster::ItemEnable(int item, bool on) {
    // The mask has 16 bits. Items from 16 on have none, so ItemEnabled counts them as enabled and
    // they cannot be disabled one by one.
    if (item < 0 || item >= 16) return;
    if (on)
        enabledMask_ |= static_cast<uint16_t>(1u << item);
    else
        enabledMask_ &= static_cast<uint16_t>(~(1u << item));
    DrawView();
}

bool Cluster::ItemEnabled(int item) const {
    return item >= 0 && item < ItemCount() && (item >= 16 || (enabledMask_ >> item) & 1);
}

// With two rows and texts 3, 7 and 4 wide, the first column takes 7 + 5 + 1 = 13, so the third
// item starts at x 13.
int Cluster::ColumnX(int column) const {
    // Each column is as wide as its longest item plus the icon and a gap.
    int x = 0;
    int rows = std::max(1, Size().y);
    for (int c = 0; c < column; ++c) {
        int widest = 0;
        for (int i = c * rows; i < std::min(ItemCount(), (c + 1) * rows); ++i)
            widest = std::max(widest, MarkedTextWidth(items_[i]));
        x += widest + iconWidth + 1;
    }
    return x;
}

Point Cluster::ItemOrigin(int item) const {
    // At least one row is assumed, so a view without height does not divide by zero. With three
    // rows, item 4 lands in column 1, row 1.
    int rows = std::max(1, Size().y);
    return {ColumnX(item / rows), item % rows};
}

int Cluster::ItemAt(Point local) const {
    if (!Extent().Contains(local)) return -1;
    int rows = std::max(1, Size().y);
    for (int c = 0; c * rows < ItemCount(); ++c) {
        int left = ColumnX(c);
        int right = ColumnX(c + 1);
        if (local.x >= left && local.x < right) {
            // The gap after a column belongs to the item on its left. Below the end of a short
            // last column there is no item: with five items in three rows, column 1, row 2 would
            // be item 5 and gives -1.
            int item = c * rows + local.y;
            return item < ItemCount() ? item : -1;
        }
    }
    return -1;
}

// Moves the cursor without calling MovedTo, so the value stays as it is; callers that mean a
// choice call MovedTo themselves.
void Cluster::CurrentSet(int item) {
    if (item < 0 || item >= ItemCount()) return;
    current_ = item;
    Point at = ItemOrigin(item);
    CursorSet(at.x + 2, at.y);
    DrawView();
}

void Cluster::Draw(DrawContext& dc) {
    uint8_t normal = dc.Colour(1);
    dc.Fill(Extent(), ' ', normal);
    for (int i = 0; i < ItemCount(); ++i) {
        Point at = ItemOrigin(i);
        if (at.y >= Size().y) continue;
        bool lit = i == current_ && Focused();
        uint8_t attr, mark;
        if (!ItemEnabled(i) || StateHas(stateDisabled)) {
            attr = dc.Colour(5);
            mark = attr;
        } else {
            attr = dc.Colour(lit ? 2 : 1);
            mark = dc.Colour(lit ? 4 : 3);
        }
        // The lit bar stops before the gap and at the view's right edge. A column that starts
        // beyond that edge gives a negative width, hence the clamp below.
        int width = std::min(ColumnX(ColumnOf(i) + 1) - 1, Size().x) - at.x;
        dc.Row(at.x, at.y, std::max(width, 0), ' ', attr);
        dc.Text(at.x, at.y, IconGet(Mark(i)), attr);
        dc.TextMarked(at.x + iconWidth, at.y, items_[i], attr, mark);
    }
}

void Cluster::CursorMove(int step) {
    int n = ItemCount();
    if (n == 0) return;
    int item = current_;
    for (int tries = 0; tries < n; ++tries) {
        // Adding n keeps the remainder from going negative: from item 0 of 4, step -1 gives (0 - 1
        // + 4) % 4 = 3. Disabled items are passed over by the same step, and after n tries without
        // success the cursor stays put.
        item = (item + step % n + n) % n;
        if (ItemEnabled(item)) break;
    }
    if (!ItemEnabled(item) || item == current_) return;
    CurrentSet(item);
    MovedTo(item);
    DrawView();
}

void Cluster::ItemPress(int item) {
    if (!ItemEnabled(item)) return;
    Press(item);
    DrawView();
}

void Cluster::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (StateHas(stateDisabled)) return;
    switch (ev.kind) {
        case EventKind::mousePress: {
            if (ev.mouse.changed != mouseLeft) return;
            int item = ItemAt(ToLocal(ev.mouse.where));
            // The press only moves the cursor. The value changes after the release, and only if
            // that falls on the same item, so dragging away cancels.
            if (item >= 0 && ItemEnabled(item)) CurrentSet(item);
            Event track = ev;
            while (MouseTrack(track)) {
            }
            int released = ItemAt(ToLocal(track.mouse.where));
            if (item >= 0 && released == item && ItemEnabled(item)) {
                ItemPress(item);
                MovedTo(item);
            }
            ev.Consume(this);
            return;
        }
        case EventKind::keyPress: {
            int rows = std::max(1, Size().y);
            if (Focused()) {
                switch (ev.key.code) {
                    case keys::up:
                        CursorMove(-1);
                        ev.Consume(this);
                        return;
                    case keys::down:
                        CursorMove(1);
                        ev.Consume(this);
                        return;
                    case keys::left:
                        // With several columns the step is a whole column: in three rows, right
                        // goes from item 1 to item 4. A single column treats left and right like
                        // up and down.
                        if (ItemCount() > rows)
                            CursorMove(-rows);
                        else
                            CursorMove(-1);
                        ev.Consume(this);
                        return;
                    case keys::right:
                        if (ItemCount() > rows)
                            CursorMove(rows);
                        else
                            CursorMove(1);
                        ev.Consume(this);
                        return;
                    case keys::space:
                        ItemPress(current_);
                        ev.Consume(this);
                        return;
                    default:
                        break;
                }
            }
            for (int i = 0; i < ItemCount(); ++i) {
                char letter = MarkedTextShortcut(items_[i]);
                if (letter == 0 || !ItemEnabled(i)) continue;
                bool alt = keys::AltLetter(ev.key.code) == letter;
                bool plain =
                    keys::IsCharacter(ev.key.code) && ShortcutMatches(ev.key.code, letter) &&
                    (Focused() || (Owner() && Owner()->PhaseGet() == Group::Phase::postProcess));
                if (alt || plain) {
                    // The item is pressed even when the letter came from outside, so the cluster
                    // takes the focus first and the cursor then lands on that item.
                    if (!Focused()) Focus();
                    CurrentSet(i);
                    ItemPress(i);
                    MovedTo(i);
                    ev.Consume(this);
                    return;
                }
            }
            break;
        }
        default:
            break;
    }
}

// Low byte first: 0x0105 is stored as 05 01. A buffer shorter than two bytes is left untouched.
void Cluster::DataGet(std::span<uint8_t> out) const {
    if (out.size() < 2) return;
    out[0] = static_cast<uint8_t>(value & 0xFF);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void Cluster::DataSet(std::span<const uint8_t> in) {
    if (in.size() < 2) return;
    value = static_cast<uint16_t>(in[0] | (in[1] << 8));
    ValueShown();
    DrawView();
}

bool CheckBoxes::Mark(int item) const {
    return item < 16 && ((value >> item) & 1) != 0;
}

void CheckBoxes::Press(int item) {
    // Flipping makes a second press undo the first: pressing item 1 turns value 5 into 7, and
    // again into 5.
    if (item < 16) value ^= static_cast<uint16_t>(1u << item);
}

bool RadioButtons::Mark(int item) const {
    return item == value;
}

void RadioButtons::Press(int item) {
    value = static_cast<uint16_t>(item);
}

// Moving with the arrows is itself a choice, without Space.
void RadioButtons::MovedTo(int item) {
    value = static_cast<uint16_t>(item);
}

void RadioButtons::ValueShown() {
    // A value beyond the last item leaves the cursor where it was, and no item shows as marked.
    if (value < ItemCount()) CurrentSet(value);
}

}  // namespace ui
