/*
 * Turns dashes into slashes before the base class handles a focus change or Tab, and checks the
 * characters when the line is validated. Valid converts first, so 1-2 is checked as 1/2 and
 * passes.
 */
#include "catalog/windows/date_input_line.h"

#include <algorithm>
#include <string>

#include "catalog/windows/catalog_messages.h"

void DateInputLine::SlashesMake() {
    if (Text().find('-') == std::string::npos) return;
    std::string text = Text();
    std::replace(text.begin(), text.end(), '-', '/');
    TextSet(text);
    DrawView();
}

void DateInputLine::FocusGained() {
    SlashesMake();
    InputLine::FocusGained();
}

void DateInputLine::FocusLost() {
    SlashesMake();
    InputLine::FocusLost();
}

void DateInputLine::HandleEvent(ui::Event& ev) {
    if (ev.IsKey(keys::tab) || ev.IsKey(keys::shiftTab)) SlashesMake();
    InputLine::HandleEvent(ev);
}

bool DateInputLine::Valid(uint16_t command) {
    (void)command;
    SlashesMake();
    const std::string& text = Text();
    // Empty text passes, as all_of is true for an empty range.
    bool good = std::all_of(text.begin(), text.end(),
                            [](char c) { return (c >= '0' && c <= '9') || c == '/'; });
    if (good) return true;
    // The rejected text is cleared before the focus returns, so a second check passes unless
    // something new was typed.
    TextSet("");
    CursorTo(0);
    DrawView();
    ErrorBeep();
    InformationShow({"Invalid Date"});
    Focus();
    return false;
}
