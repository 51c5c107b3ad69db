// A single-line text input of at most a given number of characters (code
// page 437 bytes). The text scrolls sideways inside the view, with arrows at
// the ends while there is more to either side; the cursor is placed with the
// arrow keys, Home, End and the mouse; characters are inserted or, after
// Ins, overwrite; Backspace and Del delete, Ctrl+Y empties the line. When the
// line gains the focus its whole text is selected, so that typing replaces
// it. Its part of the data record is a counted string: a length byte and
// the maximum length of character bytes.
//
// Variants derive from it: they may act when the focus comes or goes
// (override FocusGained / FocusLost and call these), check their value in
// Valid, refuse characters in CharacterAllowed, and handle keys before or
// after the base HandleEvent. Keys the line leaves alone (Tab, Enter, Esc,
// Up, Down, Alt and function keys) pass on to the dialog.
#pragma once

#include <string>
#include <string_view>

#include "ui/view.h"

namespace ui {

class InputLine : public View {
  public:
    InputLine(const Rect& bounds, int maxLength);

    int MaxLength() const { return maxLength_; }
    const std::string& Text() const { return text_; }
    // Set the text (cut to the maximum length); the cursor goes to its end,
    // and the text is selected while the line has the focus.
    void TextSet(std::string_view text);

    int CursorPos() const { return curPos_; }
    int FirstPos() const { return firstPos_; }
    int SelectionStart() const { return selStart_; }
    int SelectionEnd() const { return selEnd_; }
    bool HasSelection() const { return selStart_ < selEnd_; }
    // Select the whole text (cursor at its end), or nothing.
    void SelectAll(bool on);
    // Put the cursor at a text position; extend keeps the selection anchor.
    void CursorTo(int pos, bool extend = false);

    // Whether typed characters overwrite instead of being inserted; Ins
    // toggles it for every line, as the keyboard's insert state.
    static bool overwrite;

    // A typed character the line accepts; the default takes any.
    virtual bool CharacterAllowed(uint8_t ch) const {
        (void)ch;
        return true;
    }

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    void FocusGained() override;
    void FocusLost() override;
    // Passive, active, selected text, arrows.
    PaletteSpan PaletteGet() const override;

    size_t DataSize() const override { return static_cast<size_t>(maxLength_) + 1; }
    void DataGet(std::span<uint8_t> out) const override;
    void DataSet(std::span<const uint8_t> in) override;

  protected:
    // Replace the selection (if any) with a character, or insert it.
    void CharacterType(uint8_t ch);
    // Delete the selection; false when there was none.
    bool SelectionDelete();
    // Keep the cursor inside the shown part.
    void ScrollFollow();
    // The text position under a column of the view.
    int PosAt(int column) const;

  private:
    bool KeyHandle(uint16_t code);
    void MouseHandle(Event& ev);
    void CursorShapeFollow();

    std::string text_;
    int maxLength_;
    int curPos_ = 0;
    int firstPos_ = 0;
    int selStart_ = 0;
    int selEnd_ = 0;
    int anchor_ = 0;
};

}  // namespace ui
