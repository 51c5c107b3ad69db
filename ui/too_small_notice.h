// The notice shown in place of the application while the terminal is smaller
// than the program needs. Its wording is the longest that fits the terminal
// as it is, from full sentences down to a single mark at 1 by 1, every word
// whole and every line centred; it names the size needed and the key that
// ends the program from it.
#pragma once

#include <string_view>
#include <vector>

#include "ui/text_wrap.h"

namespace ui {

// The lines of the notice for a terminal of `columns` by `rows`, at most
// `rows` of them, each within `columns`. `quitKey` is the name of the key
// that ends the program ("F10"); empty leaves that sentence out.
std::vector<WrappedLine> TooSmallNoticeLines(int columns, int rows, int neededColumns,
                                             int neededRows, std::string_view quitKey);

}  // namespace ui
