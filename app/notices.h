// The message boxes of the program: 40 by 9, centred on the desktop, each
// line centred. The tone (ErrorBeep) is the caller's business, since some
// boxes come without one.
#pragma once

#include <string>
#include <vector>

#include "catalog/windows/error_beep.h"

// The lines as one message text.
std::string LinesJoin(const std::vector<std::string>& lines);

void InformationBox(const std::vector<std::string>& lines);
void ErrorBox(const std::vector<std::string>& lines);
// True when the user answered Yes.
bool ConfirmBox(const std::vector<std::string>& lines);
