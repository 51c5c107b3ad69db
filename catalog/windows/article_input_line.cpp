/*
 * Applies the article rule before the base class handles a focus change, Tab or Shift+Tab, so the
 * base class works on the moved text.
 */
#include "catalog/windows/article_input_line.h"

#include <string>

#include "catalog/records/string_helpers.h"

void ArticleInputLine::ArticleMove() {
    std::string moved = MoveLeadingArticle(Text(), static_cast<size_t>(MaxLength()));
    // Text the rule leaves alone is neither set again nor redrawn.
    if (moved == Text()) return;
    TextSet(moved);
    DrawView();
}

void ArticleInputLine::FocusGained() {
    ArticleMove();
    InputLine::FocusGained();
}

void ArticleInputLine::FocusLost() {
    ArticleMove();
    InputLine::FocusLost();
}

void ArticleInputLine::HandleEvent(ui::Event& ev) {
    if (ev.IsKey(keys::tab) || ev.IsKey(keys::shiftTab)) ArticleMove();
    InputLine::HandleEvent(ev);
}
