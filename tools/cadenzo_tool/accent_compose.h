// Accented letters written as a letter followed by a combining accent (the
// decomposed form some systems give file tags and names, "e" + U+0301 for
// "é") turned into the one precomposed character, so that the letters code
// page 437 holds are taken whichever form the text comes in. Only the pairs
// whose precomposed letter code page 437 has are composed; all other text,
// invalid UTF-8 included, passes unchanged.
#pragma once

#include <string>
#include <string_view>

std::string AccentsCompose(std::string_view utf8);
