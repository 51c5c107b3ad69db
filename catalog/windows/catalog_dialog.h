// The common form of the catalogue windows: a modeless dialog centred on the
// desktop, moved by its frame but neither resized nor closed from it, with a
// title of at most 80 characters and a help context of its own. Esc and
// cancel close it without asking its fields anything; a window of a kind
// that exists only once answers its probe broadcast, so that opening it a
// second time brings the open one to the front instead.
//
// Events are handled in this order: Esc and cancel, the framework's dialog
// handling, the probe, then the window's own commands.
//
// The values a window takes are those that leaving each line would give:
// its article lines apply the rule and its date lines turn "-" into "/" when
// a button of the window is about to issue its command (before the history
// lists record the lines) and again when the window takes its values,
// however the command came.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "ui/desktop.h"
#include "ui/dialog.h"

class CatalogDialog : public ui::Dialog {
  public:
    // probe 0: the window answers no probe (several may be open).
    CatalogDialog(const ui::Rect& bounds, std::string title, uint16_t helpContext, uint16_t probe);

    void HandleEvent(ui::Event& ev) override;

  protected:
    // The window's own commands and broadcasts; consume what is handled.
    virtual void CommandHandle(ui::Event& ev) { (void)ev; }
    // Closes the window without asking its fields anything.
    void CloseWindow();
    // Field values in and out as one record (the window's FormData); every
    // article and date line settles its text first and shows the result.
    void FormGet(std::span<uint8_t> out);
    void FormSet(std::span<const uint8_t> in);
    // The values as the fields show them, decoded as the window's FormData.
    template <class Form>
    Form FormTake() {
        std::array<uint8_t, Form::storedSize> bytes{};
        FormGet(bytes);
        return Form::Decode(bytes.data());
    }

  private:
    void LinesSettle();

    uint16_t probe_;
};

// Sends `probe` to the desktop's windows; the window that answers is brought
// to the front and focused. Returns it, or null when none answered.
ui::View* CatalogWindowRaise(ui::Desktop& desktop, uint16_t probe);
// Sends `probe` to the desktop's windows and closes the window that answers
// (its viewer may be the one that answers), without asking it anything.
void CatalogWindowClose(ui::Desktop& desktop, uint16_t probe);
