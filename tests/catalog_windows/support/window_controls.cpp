/*
 * Turns a window into strings that a test can compare in one go. One pass over the controls in
 * creation order picks the kind by dynamic_cast, first match wins, and remembers the input lines
 * met so far so that a history button can name the one it serves. Every view but the frame yields
 * exactly one string.
 */
#include "tests/catalog_windows/support/window_controls.h"

#include "catalog/windows/article_input_line.h"
#include "catalog/windows/date_input_line.h"
#include "catalog/windows/required_input_line.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/frame.h"
#include "ui/history_button.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/static_text.h"

namespace {

std::string At(const ui::Rect& r) {
    return std::to_string(r.a.x) + "," + std::to_string(r.a.y) + "," + std::to_string(r.b.x) + "," +
           std::to_string(r.b.y);
}

std::string LineKind(const ui::View* v) {
    // The first match names the line, so a class derived from another one here would have to be
    // tested before it.
    if (dynamic_cast<const SongFieldInputLine*>(v)) return "song field";
    if (dynamic_cast<const AlbumFieldInputLine*>(v)) return "album field";
    if (dynamic_cast<const ArticleInputLine*>(v)) return "article";
    if (dynamic_cast<const DateInputLine*>(v)) return "date";
    // An input line of none of these classes, so that a field built with the wrong class shows in
    // the comparison.
    return "plain";
}

}  // namespace

std::vector<std::string> ControlsDescribe(const ui::Group& window) {
    std::vector<std::string> out;
    std::vector<const ui::View*> lines;
    for (const ui::View* v : window.CreationOrder()) {
        const std::string at = At(v->Bounds());
        if (dynamic_cast<const ui::Frame*>(v)) continue;
        if (auto* b = dynamic_cast<const ui::Button*>(v)) {
            out.push_back("button " + at + " " + b->Title() + " " + std::to_string(b->Command()) +
                          (b->IsDefault() ? " default" : ""));
        } else if (auto* hb = dynamic_cast<const ui::HistoryButton*>(v)) {
            // Stays -1 when the button serves no line created before it; a history button has to
            // follow its field to get a number.
            int line = -1;
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i] == hb->Link()) line = int(i);
            out.push_back("history " + at + " " + std::to_string(hb->HistoryId()) + " line " +
                          std::to_string(line));
        } else if (auto* l = dynamic_cast<const ui::Label*>(v)) {
            out.push_back("label " + at + " " + l->TextGet() + (l->Link() ? " linked" : ""));
        } else if (auto* t = dynamic_cast<const ui::StaticText*>(v)) {
            out.push_back("text " + at + " " + t->TextGet());
        } else if (auto* c = dynamic_cast<const ui::CheckBoxes*>(v)) {
            std::string items;
            for (int i = 0; i < c->ItemCount(); ++i) items += " " + c->ItemText(i);
            out.push_back("check boxes " + at + items);
        } else if (auto* in = dynamic_cast<const ui::InputLine*>(v)) {
            out.push_back(LineKind(v) + " " + at + " max " + std::to_string(in->MaxLength()));
            lines.push_back(v);
        } else {
            // A control of an unknown kind is still listed, so it cannot slip into a window
            // unnoticed.
            out.push_back("other " + at);
        }
    }
    return out;
}
