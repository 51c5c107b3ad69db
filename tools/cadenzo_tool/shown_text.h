// Text from outside (a file's header, a file name) as a message shows it:
// control characters and bytes that are not UTF-8 written as \xNN, so that
// nothing from outside reaches the terminal as a control sequence.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text with its control characters (U+0000 to U+001F, U+007F to U+009F)
// and stray bytes escaped; cut after `longest` characters with "..." when
// that is not 0.
std::string ShownText(std::string_view text, std::size_t longest = 0);
