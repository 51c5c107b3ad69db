// A push button: a title with a ~X~ shortcut letter, a shadow, and a command
// it issues when pressed. It is pressed by a click (press and release on it),
// by Space or Enter while it has the focus, by Alt+letter anywhere in its
// window and by the plain letter when the focused control leaves the key.
// A focused button is the default of its window for as long as it keeps the
// focus (it looks like one and takes Enter); otherwise the button built as
// the default is, and Enter presses it wherever the focus is in its dialog.
// A press by the letter leaves the focus where it is. Before the command
// goes out, the button tells its window (so that history lists record their
// lines first). A press by a key issues the command at once: the button is
// drawn pushed in for a moment afterwards, and the command's effect shows in
// the same screen update as that look.
#pragma once

#include <cstdint>
#include <string>

#include "ui/view.h"

namespace ui {

inline constexpr uint8_t buttonNormal = 0x00;
inline constexpr uint8_t buttonDefault = 0x01;    // pressed by Enter in the dialog
inline constexpr uint8_t buttonLeftJust = 0x02;   // title at the left instead of centred
inline constexpr uint8_t buttonBroadcast = 0x04;  // the command goes to the window as a broadcast

class Button : public View {
  public:
    Button(const Rect& bounds, std::string title, uint16_t command, uint8_t flags = buttonNormal);

    const std::string& Title() const { return title_; }
    uint16_t Command() const { return command_; }
    // Built as the window's default button.
    bool IsDefault() const { return (flags_ & buttonDefault) != 0; }
    // The default now: focused, or built as the default while no other
    // button of the window has the focus.
    bool AmDefault() const;
    char Shortcut() const { return shortcut_; }
    // True while the button is drawn pushed in.
    bool Down() const { return down_; }

    // Tell the window, then issue the command.
    virtual void Press();

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;
    // Normal, default, selected, disabled, shortcut (normal, default,
    // selected), shadow.
    PaletteSpan PaletteGet() const override;

    // How long a press by the keyboard is shown pushed in.
    static int pressShowMs;

  private:
    void KeyPress(Event& ev);
    void MousePress(Event& ev);
    void EnabledFollow();
    // True when another button of the window has the focus.
    bool FocusedButtonBeside() const;

    std::string title_;
    uint16_t command_;
    uint8_t flags_;
    char shortcut_;
    bool down_ = false;
};

}  // namespace ui
