// The message boxes of the catalogue windows: the framework's standard boxes
// of 40 by 9 on the desktop, every line centred, an empty line between two
// lines of text. The tone is the caller's to sound (ErrorBeep), since not
// every box has one.
#pragma once

#include <initializer_list>
#include <string_view>

#include "catalog/windows/error_beep.h"

// An information box ("Information", O~K~).
void InformationShow(std::initializer_list<std::string_view> lines);
// An error box ("Error", O~K~).
void ErrorShow(std::initializer_list<std::string_view> lines);
// A confirmation box ("Confirm", ~Y~es and ~N~o); true when Yes was chosen.
bool ConfirmYes(std::initializer_list<std::string_view> lines);
