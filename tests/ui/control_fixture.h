// A small application on the headless terminal for the tests of dialogs and
// controls: an 80 by 25 screen, the desktop on rows 1 to 23, and a dialog
// that records every command and broadcast reaching it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/headless_terminal.h"
#include "tests/ui/support/ui_harness.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/history_list.h"
#include "ui/input_line.h"

namespace ui::testing {

// A dialog that remembers the commands it was given.
class RecordingDialog : public Dialog {
  public:
    using Dialog::Dialog;
    std::vector<uint16_t> commands;
    // Called for each command before it is recorded (a handler under test).
    std::function<void(uint16_t)> onCommand;
    void HandleEvent(Event& ev) override {
        Dialog::HandleEvent(ev);
        if (ev.kind == EventKind::command) {
            commands.push_back(ev.message.command);
            if (onCommand) onCommand(ev.message.command);
            ev.Consume(this);
        }
    }
};

class ControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Button::pressShowMs = 0;
        InputLine::overwrite = false;
        HistoryClearAll();
        desktop = app->DesktopGet();
    }
    void TearDown() override { HistoryClearAll(); }

    // A modeless dialog on the desktop at given bounds.
    RecordingDialog* DialogOpen(const Rect& bounds, std::string title = "Test") {
        return desktop->Insert(std::make_unique<RecordingDialog>(bounds, std::move(title)));
    }
    // Handle every scripted event, then compose the screen.
    void Pump() { app->EventsPump(); }
    void Key(uint16_t code) { term.KeyPush(code, keys::IsCharacter(code) ? code : 0); }
    void Type(std::string_view text) { term.TextPush(text); }
    // Screen text of a row, or of a part of it.
    std::string Row(int y) const { return term.RowText(y); }
    std::string Row(int y, int x, int width) const { return term.RowText(y, x, width); }
    uint8_t Attr(int x, int y) const { return term.AttrAt(x, y); }
    // The attribute the application palette holds at an entry.
    uint8_t PaletteEntry(int entry) const { return app->PaletteGet()[entry - 1]; }

    uitest::UiHarness harness;
    platform::HeadlessTerminal& term = harness.terminal;
    std::unique_ptr<Application>& app = harness.app;
    Desktop* desktop = nullptr;
};

}  // namespace ui::testing
