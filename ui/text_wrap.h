// Breaking a static text into the lines it shows: lines end at '\n' and, when
// too long for the width, after the last word that fits; a paragraph that
// starts with the byte 3 is centred line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr char CentreMark = '\x03';

struct WrappedLine {
    std::string text;  // the characters shown, at most the width
    int column = 0;    // where the text starts within the width
};

std::vector<WrappedLine> TextWrap(std::string_view text, int width);

}  // namespace ui
