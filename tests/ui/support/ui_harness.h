// The headless test harness of the framework: an application on the
// headless terminal, with helpers to feed keys and mouse actions, run the
// events, and read back rows, attributes and tones.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/terminal/headless_terminal.h"
#include "ui/application.h"
#include "ui/desktop.h"

namespace uitest {

class UiHarness {
  public:
    struct NoApp {};
    // An application with the default desktop, menu bar and status line.
    explicit UiHarness(int columns = 80, int rows = 25, int colours = 16);
    // Only the terminal; the test creates its own application into `app`.
    UiHarness(NoApp, int columns = 80, int rows = 25, int colours = 16);
    ~UiHarness();

    platform::HeadlessTerminal terminal;
    std::unique_ptr<ui::Application> app;

    ui::Desktop& Desktop() const { return *app->DesktopGet(); }

    // Script input (it is read when the framework next waits for input).
    UiHarness& Key(uint16_t code);
    UiHarness& Keys(std::initializer_list<uint16_t> codes);
    UiHarness& Text(std::string_view cp437);
    UiHarness& Click(int x, int y, uint8_t button = ui::mouseLeft);
    UiHarness& Step(std::function<void()> step);

    // Handle every scripted and queued event, then draw.
    void Pump();
    // Draw and flush without handling anything.
    void Draw();

    // The screen as the terminal shows it.
    std::string Row(int y) const { return terminal.RowText(y); }
    std::string Row(int y, int x, int width) const { return terminal.RowText(y, x, width); }
    uint8_t Attr(int x, int y) const { return terminal.AttrAt(x, y); }
    std::string Screen() const { return terminal.ScreenText(); }
    bool Shows(std::string_view text) const { return terminal.TextFind(text); }
};

}  // namespace uitest
