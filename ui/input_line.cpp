/*
 * Edits one line of text through a cursor, a selection and a scroll offset that are all positions
 * in text_. Keys and the mouse reach KeyHandle and MouseHandle through HandleEvent, and most edits
 * and moves end in ScrollFollow, which brings the offset and the screen cursor back in step, and
 * then DrawView. The selection is the range from selStart_ up to but not including selEnd_;
 * anchor_ is the end that stays put while it is extended. Code that changes text_ must also bring
 * these positions back within its length.
 */
#include "ui/input_line.h"

#include <algorithm>

namespace ui {

namespace {

constexpr uint8_t inputPalette[] = {DialogColour::inputNormal, DialogColour::inputNormal,
                                    DialogColour::inputSelected, DialogColour::inputArrows};
constexpr uint8_t arrowLeft = 0x11;
constexpr uint8_t arrowRight = 0x10;

bool IsWordChar(char c) {
    return c != ' ';
}

}  // namespace

bool InputLine::overwrite = false;

// The limit stops at 255 because DataGet stores the text length in a single byte.
InputLine::InputLine(const Rect& bounds, int maxLength)
    : View(bounds), maxLength_(std::clamp(maxLength, 0, 255)) {
    options |= optSelectable | optFirstClick;
    CursorSet(1, 0);
    CursorShow();
    CursorShapeFollow();
}

PaletteSpan InputLine::PaletteGet() const {
    return inputPalette;
}

void InputLine::CursorShapeFollow() {
    if (overwrite)
        state |= stateCursorBlock;
    else
        state &= ~stateCursorBlock;
}

void InputLine::TextSet(std::string_view text) {
    // The new string is built before the assignment, so `text` may even be a view into text_
    // itself.
    text_ = std::string(text.substr(0, static_cast<size_t>(maxLength_)));
    SelectAll(Focused());
    DrawView();
}

// Selecting puts the anchor at 0 and the cursor at the end, so a following Shift+Left shortens the
// selection from the right. Without a selection the anchor joins the cursor.
void InputLine::SelectAll(bool on) {
    curPos_ = static_cast<int>(text_.size());
    selStart_ = 0;
    selEnd_ = on ? curPos_ : 0;
    anchor_ = on ? 0 : curPos_;
    firstPos_ = 0;
    ScrollFollow();
    DrawView();
}

// Positions out of range are clamped, so callers may pass curPos_ - 1 at the start of the text.
// When extending, the anchor stays: with anchor 3, moving to 6 selects 3 to 6, and moving on to 1
// selects 1 to 3.
void InputLine::CursorTo(int pos, bool extend) {
    pos = std::clamp(pos, 0, static_cast<int>(text_.size()));
    if (!extend) anchor_ = pos;
    curPos_ = pos;
    selStart_ = std::min(anchor_, curPos_);
    selEnd_ = std::max(anchor_, curPos_);
    ScrollFollow();
    DrawView();
}

void InputLine::ScrollFollow() {
    // Columns 1 to width-2 show text. The cursor may stand on the last
    // column, over the right arrow, so that a value as long as the shown
    // columns (a full field) shows whole with the cursor after it.
    int shown = std::max(1, Size().x - 2);
    if (curPos_ < firstPos_) firstPos_ = curPos_;
    // In a view 12 wide, 10 columns show text; a cursor at 15 moves the offset from 0 to 5 and
    // lands on column 11, the last one.
    if (curPos_ - firstPos_ > shown) firstPos_ = curPos_ - shown;
    // No blank room at the right while text lies hidden at the left.
    int len = static_cast<int>(text_.size());
    // With 10 columns shown and 12 characters left, an offset of 5 would show only 7 of them, so
    // it drops to 2. The cursor still fits, as it is never beyond the text's end.
    if (firstPos_ > 0 && len - firstPos_ < shown) firstPos_ = std::max(0, len - shown);
    CursorSet(curPos_ - firstPos_ + 1, 0);
}

// Column 1 shows the character at firstPos_, hence the minus one: with an offset of 5, column 3 is
// position 7. Columns past the text give its end.
int InputLine::PosAt(int column) const {
    return std::clamp(firstPos_ + column - 1, 0, static_cast<int>(text_.size()));
}

void InputLine::Draw(DrawContext& dc) {
    int w = Size().x;
    uint8_t normal = dc.Colour(Focused() ? 2 : 1);
    uint8_t selected = dc.Colour(3);
    uint8_t arrows = dc.Colour(4);
    dc.Fill(Extent(), ' ', normal);
    int shown = std::max(0, w - 2);
    // The start is capped because substr throws when it lies beyond the end of the string.
    std::string_view visible = std::string_view(text_).substr(
        std::min(static_cast<size_t>(firstPos_), text_.size()), static_cast<size_t>(shown));
    dc.Text(1, 0, visible, normal);
    if (Focused() && HasSelection()) {
        // The selection is clipped to the shown part: positions 2 to 9 with an offset of 5 colour
        // columns 1 to 4.
        int from = std::max(selStart_, firstPos_);
        int to = std::min(selEnd_, firstPos_ + shown);
        for (int p = from; p < to; ++p) dc.AttrPut(p - firstPos_ + 1, 0, selected);
    }
    if (firstPos_ > 0) dc.Put(0, 0, arrowLeft, arrows);
    if (static_cast<int>(text_.size()) - firstPos_ > shown) dc.Put(w - 1, 0, arrowRight, arrows);
}

// Leaves the cursor where the selection began but neither scrolls nor redraws; the caller does
// both.
bool InputLine::SelectionDelete() {
    if (!HasSelection()) return false;
    text_.erase(static_cast<size_t>(selStart_), static_cast<size_t>(selEnd_ - selStart_));
    curPos_ = selStart_;
    selStart_ = selEnd_ = anchor_ = curPos_;
    return true;
}

// A selection that was deleted counts as the character replaced, so overwrite mode then inserts
// instead of eating one more: typing X over "bc" in "abcd" gives "aXd". At the end of the text
// overwriting appends, and a full line takes no insertion.
void InputLine::CharacterType(uint8_t ch) {
    bool replaced = SelectionDelete();
    int len = static_cast<int>(text_.size());
    if (overwrite && !replaced && curPos_ < len) {
        text_[static_cast<size_t>(curPos_)] = static_cast<char>(ch);
        ++curPos_;
    } else if (len < maxLength_) {
        text_.insert(text_.begin() + curPos_, static_cast<char>(ch));
        ++curPos_;
    }
    selStart_ = selEnd_ = anchor_ = curPos_;
    ScrollFollow();
    DrawView();
}

bool InputLine::KeyHandle(uint16_t code) {
    int len = static_cast<int>(text_.size());
    switch (code) {
        case keys::left:
            CursorTo(curPos_ - 1);
            return true;
        case keys::right:
            CursorTo(curPos_ + 1);
            return true;
        case keys::home:
            CursorTo(0);
            return true;
        case keys::end:
            CursorTo(len);
            return true;
        case keys::shiftLeft:
            CursorTo(curPos_ - 1, true);
            return true;
        case keys::shiftRight:
            CursorTo(curPos_ + 1, true);
            return true;
        case keys::shiftHome:
            CursorTo(0, true);
            return true;
        case keys::shiftEnd:
            CursorTo(len, true);
            return true;
        // Skips the spaces to the left and then the word, stopping at its first character: in "ab
        // cd" the cursor goes from 5 to 3 and then to 0.
        case keys::ctrlLeft: {
            int p = curPos_;
            while (p > 0 && !IsWordChar(text_[p - 1])) --p;
            while (p > 0 && IsWordChar(text_[p - 1])) --p;
            CursorTo(p);
            return true;
        }
        // Goes the other way round, over the rest of the word and then the spaces, so it also
        // stops at the start of a word.
        case keys::ctrlRight: {
            int p = curPos_;
            while (p < len && IsWordChar(text_[p])) ++p;
            while (p < len && !IsWordChar(text_[p])) ++p;
            CursorTo(p);
            return true;
        }
        case keys::backspace:
            if (!SelectionDelete() && curPos_ > 0) {
                text_.erase(static_cast<size_t>(curPos_ - 1), 1);
                --curPos_;
                selStart_ = selEnd_ = anchor_ = curPos_;
            }
            ScrollFollow();
            DrawView();
            return true;
        case keys::del:
            if (!SelectionDelete() && curPos_ < len) text_.erase(static_cast<size_t>(curPos_), 1);
            selStart_ = selEnd_ = anchor_ = curPos_;
            ScrollFollow();
            DrawView();
            return true;
        case keys::insert:
            overwrite = !overwrite;
            // Only this line's cursor changes shape now; another line picks up the shared setting
            // in FocusGained.
            CursorShapeFollow();
            DrawView();
            return true;
        case keys::Ctrl('Y'):
            text_.clear();
            curPos_ = firstPos_ = selStart_ = selEnd_ = anchor_ = 0;
            ScrollFollow();
            DrawView();
            return true;
        default:
            break;
    }
    if (keys::IsCharacter(code)) {
        auto ch = static_cast<uint8_t>(code);
        // A refused character still counts as handled, so it does not pass on to other views as a
        // shortcut.
        if (CharacterAllowed(ch)) CharacterType(ch);
        return true;
    }
    return false;
}

void InputLine::MouseHandle(Event& ev) {
    Point local = ToLocal(ev.mouse.where);
    if (ev.mouse.doubleClick) {
        SelectAll(true);
        ev.Consume(this);
        return;
    }
    CursorTo(PosAt(local.x));
    // Tracking works on a copy, and the original press is consumed once the drag is over.
    Event track = ev;
    while (MouseTrack(track)) {
        Point at = ToLocal(track.mouse.where);
        // Dragging past an end selects (and scrolls) one character further that way.
        int pos;
        if (at.x < 1)
            pos = firstPos_ - 1;
        else if (at.x >= Size().x - 1)
            pos = firstPos_ + std::max(1, Size().x - 2);
        else
            pos = PosAt(at.x);
        CursorTo(pos, true);
    }
    ev.Consume(this);
}

void InputLine::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (StateHas(stateDisabled)) return;
    if (ev.kind == EventKind::mousePress && ev.mouse.changed == mouseLeft) {
        MouseHandle(ev);
    } else if (ev.kind == EventKind::keyPress && Focused()) {
        if (KeyHandle(ev.key.code)) ev.Consume(this);
    }
}

void InputLine::FocusGained() {
    CursorShapeFollow();
    SelectAll(true);
}

void InputLine::FocusLost() {
    selStart_ = selEnd_ = anchor_ = curPos_;
    DrawView();
}

void InputLine::DataGet(std::span<uint8_t> out) const {
    // A buffer that is too small is left untouched. With a maximum of 5, "abc" is stored as 3, a,
    // b, c, 0, 0; the zero fill keeps old bytes from remaining after the text.
    if (out.size() < DataSize()) return;
    std::fill(out.begin(), out.begin() + static_cast<long>(DataSize()), uint8_t{0});
    out[0] = static_cast<uint8_t>(text_.size());
    std::copy(text_.begin(), text_.end(), out.begin() + 1);
}

void InputLine::DataSet(std::span<const uint8_t> in) {
    if (in.size() < DataSize()) return;
    // The stored length is capped, so a length byte of 200 in a line of at most 10 reads 10
    // characters, all within the size just checked.
    size_t len = std::min<size_t>(in[0], static_cast<size_t>(maxLength_));
    TextSet(std::string(reinterpret_cast<const char*>(in.data() + 1), len));
}

}  // namespace ui
