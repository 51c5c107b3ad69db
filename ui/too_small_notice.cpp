#include "ui/too_small_notice.h"

#include <string>

namespace ui {

namespace {

// True when no word of the paragraphs is wider than the width.
bool WordsFit(const std::vector<std::string>& paragraphs, int width) {
    for (const std::string& p : paragraphs) {
        size_t start = 0;
        while (start < p.size()) {
            size_t end = p.find(' ', start);
            if (end == std::string::npos) end = p.size();
            if (static_cast<int>(end - start) > width) return false;
            start = end + 1;
        }
    }
    return true;
}

// The paragraphs wrapped and centred, with a blank line between two when
// `spaced`.
std::vector<WrappedLine> Layout(const std::vector<std::string>& paragraphs, int width,
                                bool spaced) {
    std::string text;
    for (const std::string& p : paragraphs) {
        if (!text.empty()) text += spaced ? "\n\n" : "\n";
        text += CentreMark;
        text += p;
    }
    return TextWrap(text, width);
}

}  // namespace

std::vector<WrappedLine> TooSmallNoticeLines(int columns, int rows, int neededColumns,
                                             int neededRows, std::string_view quitKey) {
    if (columns <= 0 || rows <= 0) return {};
    const std::string cols = std::to_string(neededColumns);
    const std::string size = cols + "x" + std::to_string(neededRows);
    const std::string key(quitKey);
    const bool withKey = !key.empty();

    // From the fullest wording to the shortest.
    std::vector<std::vector<std::string>> wordings{
        {"The terminal is too small.", "Please make it at least " + cols + " columns by " +
                                           std::to_string(neededRows) + " rows."},
        {"Terminal too small:", size + " needed."},
        {"Too small:", size},
        {size},
    };
    if (withKey) {
        wordings[0].push_back(key + " ends the program.");
        wordings[1].push_back(key + " ends the program.");
        wordings[2].push_back(key + " exits");
        wordings[3].push_back(key + " exits");
    }
    wordings.push_back({size});
    for (const auto& paragraphs : wordings) {
        if (!WordsFit(paragraphs, columns)) continue;
        for (bool spaced : {true, false}) {
            std::vector<WrappedLine> lines = Layout(paragraphs, columns, spaced);
            if (static_cast<int>(lines.size()) <= rows) return lines;
        }
    }
    // Smaller than every wording: a mark that something is amiss.
    return {WrappedLine{"!", (columns - 1) / 2}};
}

}  // namespace ui
