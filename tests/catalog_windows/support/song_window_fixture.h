// The song table of SongTableTest with a headless application in front of
// it, and helpers to drive and read the catalogue windows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/windows/song_form_data.h"
#include "tests/catalog_windows/support/song_table_fixture.h"
#include "tests/ui/support/ui_harness.h"
#include "ui/geometry.h"
#include "ui/view.h"

namespace ui {
class Group;
class InputLine;
}  // namespace ui

class SongWindowTest : public SongTableTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Script input.
    void Type(std::string_view text) { h->Text(text); }
    void Key(uint16_t code) { h->Key(code); }
    // A left click on a cell of a view, in the view's own cells.
    void ClickOn(const ui::View& view, int x = 0, int y = 0);
    // Expect a message box showing `text` next, note what it shows, and close
    // it with `answer` (Esc: cancel; Alt+Y: Yes).
    void BoxExpect(std::string_view text, uint16_t answer, std::string_view alsoShown = {});
    void Pump() { h->Pump(); }

    // The values a song window's lines hold.
    static SongFormData Lines(const ui::View& window);
    // The text lines of a window in creation order.
    static std::vector<ui::InputLine*> InputLines(ui::Group& window);
    // The windows on the desktop, front first.
    std::vector<ui::View*> Windows() const;
    template <class T>
    std::vector<T*> WindowsOf() const {
        std::vector<T*> out;
        for (ui::View* w : Windows())
            if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
        return out;
    }
    // The focused view of the front window.
    ui::View* FocusedControl() const;
    size_t Tones() const { return h->terminal.Tones().size(); }

    std::unique_ptr<uitest::UiHarness> h;
    // How often the application received the album-window broadcast.
    int albumInfoBroadcasts = 0;
    // The texts of the message boxes seen so far, in order.
    std::vector<std::string> boxes;
};
