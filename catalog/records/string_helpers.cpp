#include "catalog/records/string_helpers.h"

std::string UpperCaseCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string FixWidth(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string MoveLeadingArticle(std::string_view text, size_t capacity) {
    if (text.size() < 4 || UpperCaseCopy(text.substr(0, 4)) != "THE ") return std::string(text);
    std::string moved(text.substr(4));
    moved += ", ";
    moved += text.substr(0, 3);
    // The moved form is one character longer; cutting it would lose part of
    // the article, so a text that has no room for it stays as typed.
    if (moved.size() > capacity) return std::string(text);
    return moved;
}
