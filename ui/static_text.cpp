/*
 * Draws wrapped text over a filled background in a single colour.
 */
#include "ui/static_text.h"

#include "ui/text_wrap.h"

namespace ui {

namespace {
constexpr uint8_t staticTextPalette[] = {DialogColour::staticText};
}

StaticText::StaticText(const Rect& bounds, std::string text)
    : View(bounds), text_(std::move(text)) {}

void StaticText::TextSet(std::string text) {
    text_ = std::move(text);
    DrawView();
}

PaletteSpan StaticText::PaletteGet() const {
    return staticTextPalette;
}

void StaticText::Draw(DrawContext& dc) {
    uint8_t attr = dc.Colour(1);
    // Clears the whole area first, since a shorter new text would leave old characters behind.
    dc.Fill(Extent(), ' ', attr);
    // Wrapped afresh at each draw, so it fits the present width.
    auto lines = TextWrap(TextGet(), Size().x);
    for (int y = 0; y < Size().y && y < static_cast<int>(lines.size()); ++y)
        dc.Text(lines[y].column, y, lines[y].text, attr);
}

}  // namespace ui
