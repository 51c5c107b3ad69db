#include "tests/ui/support/ui_harness.h"

#include "ui/button.h"

namespace uitest {

UiHarness::UiHarness(int columns, int rows, int colours) : terminal(columns, rows, colours) {
    // A button pressed by a key is drawn pushed in for a moment after its
    // command; tests that do not look at that moment leave it out.
    ui::Button::pressShowMs = 0;
    app = std::make_unique<ui::Application>(terminal);
    app->ViewsCreate();
}

UiHarness::UiHarness(NoApp, int columns, int rows, int colours) : terminal(columns, rows, colours) {
    ui::Button::pressShowMs = 0;
}

UiHarness::~UiHarness() {
    app.reset();
}

UiHarness& UiHarness::Key(uint16_t code) {
    terminal.KeyPush(code);
    return *this;
}

UiHarness& UiHarness::Keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) terminal.KeyPush(c);
    return *this;
}

UiHarness& UiHarness::Text(std::string_view cp437) {
    terminal.TextPush(cp437);
    return *this;
}

UiHarness& UiHarness::Click(int x, int y, uint8_t button) {
    terminal.ClickPush(x, y, button);
    return *this;
}

UiHarness& UiHarness::Step(std::function<void()> step) {
    terminal.StepPush(std::move(step));
    return *this;
}

void UiHarness::Pump() {
    app->EventsPump();
}

void UiHarness::Draw() {
    app->Redraw();
}

}  // namespace uitest
