// The string helpers of the catalogue: upper-casing for keys, fixed widths,
// and the rule that moves a leading article behind the text. All work on
// bytes of code page 437 and never consult the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A copy in which a to z become A to Z; every other byte passes unchanged.
std::string UpperCaseCopy(std::string_view text);

// The text cut to `width` characters, or filled with spaces to that width.
std::string FixWidth(std::string_view text, size_t width);

// "THE rest" (any case of THE, at the very start) becomes "rest, THE" with the
// article as typed. When the moved text would not fit in `capacity`, the text
// is returned unchanged rather than cut.
std::string MoveLeadingArticle(std::string_view text, size_t capacity);
