#include "ui/text_wrap.h"

namespace ui {
namespace {

// Appends the lines of one paragraph (no '\n' inside) to `out`.
void ParagraphWrap(std::string_view para, int width, std::vector<WrappedLine>& out) {
    bool centred = false;
    if (!para.empty() && para.front() == CentreMark) {
        centred = true;
        para.remove_prefix(1);
    }
    auto place = [&](std::string_view line) {
        WrappedLine w;
        w.text = std::string(line);
        if (centred) {
            // Trailing blanks do not count when centring a broken line.
            size_t end = w.text.find_last_not_of(' ');
            w.text.resize(end == std::string::npos ? 0 : end + 1);
            w.column = (width - static_cast<int>(w.text.size())) / 2;
            if (w.column < 0) w.column = 0;
        }
        out.push_back(std::move(w));
    };
    if (para.empty()) {
        place(para);
        return;
    }
    bool first = true;
    while (!para.empty()) {
        if (!first) {
            // A broken line's next part starts at its next word.
            size_t start = para.find_first_not_of(' ');
            if (start == std::string_view::npos) break;
            para.remove_prefix(start);
        }
        first = false;
        if (static_cast<int>(para.size()) <= width) {
            place(para);
            break;
        }
        // Break after the last blank that leaves the line within the width;
        // a word longer than the width is cut.
        size_t cut = static_cast<size_t>(width);
        size_t blank = para.substr(0, cut + 1).find_last_of(' ');
        if (blank != std::string_view::npos && blank > 0 &&
            para.substr(0, blank).find_first_not_of(' ') != std::string_view::npos)
            cut = blank;
        place(para.substr(0, cut));
        para.remove_prefix(cut);
    }
}

}  // namespace

std::vector<WrappedLine> TextWrap(std::string_view text, int width) {
    std::vector<WrappedLine> lines;
    if (width <= 0) return lines;
    while (true) {
        size_t nl = text.find('\n');
        ParagraphWrap(text.substr(0, nl), width, lines);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

}  // namespace ui
