// Message boxes: a modal dialog with lines of text and one or two buttons,
// run on the desktop. Information and error boxes have an O~K~ button,
// confirmation boxes ~Y~es and ~N~o. The box is 40 by 9 and centred on the
// desktop unless bounds are given; each line of the text ('\n' separates
// them) is centred unless asked otherwise. The result is the command of the
// button pressed (OK, Yes or No), or cancel on Esc.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ui/dialog.h"

namespace ui {

enum class MessageKind : uint8_t { information, error, confirmation };

inline constexpr int messageBoxWidth = 40;
inline constexpr int messageBoxHeight = 9;

// Build the box without running it (for tests and for callers that insert
// it themselves). Bounds are in the desktop's cells.
std::unique_ptr<Dialog> MessageBoxCreate(const Rect& bounds, std::string_view text,
                                         MessageKind kind, bool centred = true);

// Show a box of the standard size centred on the desktop, and return the
// command that ended it.
uint16_t MessageBoxRun(std::string_view text, MessageKind kind, bool centred = true);
// The same at given bounds in the desktop's cells.
uint16_t MessageBoxRunAt(const Rect& bounds, std::string_view text, MessageKind kind,
                         bool centred = true);

}  // namespace ui
