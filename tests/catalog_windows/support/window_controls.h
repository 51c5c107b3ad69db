// The controls of a catalogue window as one line each, in creation order
// (which is also the Tab order): the kind (for an input line, which of the
// catalogue's lines it is), the bounds in the window's cells as "left,top,
// right,bottom", and what the kind has besides: a button's title, command and
// "default"; a history button's list and the number of the line it serves; a
// label's text and "linked"; a static text; the items of check boxes; an
// input line's maximum length. The frame is left out.
#pragma once

#include <string>
#include <vector>

#include "ui/group.h"

std::vector<std::string> ControlsDescribe(const ui::Group& window);
