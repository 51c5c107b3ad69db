// The controls of a dialog as one line each, in the order they were
// inserted: kind, text and bounds in the dialog's cells, and "default" for
// the default button. The frame is left out. Tests compare the list with the
// layout the dialog must have.
#pragma once

#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/group.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/static_text.h"

namespace settingstest {

inline std::string BoundsText(const ui::Rect& r) {
    return "(" + std::to_string(r.a.x) + "," + std::to_string(r.a.y) + ")-(" +
           std::to_string(r.b.x) + "," + std::to_string(r.b.y) + ")";
}

inline std::vector<std::string> ControlLayout(const ui::Group& dialog) {
    std::vector<std::string> layout;
    for (const ui::View* v : dialog.CreationOrder()) {
        std::string line;
        if (auto* label = dynamic_cast<const ui::Label*>(v)) {
            line = "label '" + label->TextGet() + "'" + (label->Link() ? " linked" : "");
        } else if (auto* text = dynamic_cast<const ui::StaticText*>(v)) {
            line = "text '" + text->TextGet() + "'";
        } else if (auto* cluster = dynamic_cast<const ui::Cluster*>(v)) {
            line = dynamic_cast<const ui::RadioButtons*>(v) ? "radio" : "check";
            for (int i = 0; i < cluster->ItemCount(); ++i)
                line += (i == 0 ? " " : "|") + cluster->ItemText(i);
        } else if (auto* button = dynamic_cast<const ui::Button*>(v)) {
            line = "button " + button->Title() + (button->IsDefault() ? " default" : "");
        } else if (auto* input = dynamic_cast<const ui::InputLine*>(v)) {
            line = "input " + std::to_string(input->MaxLength());
        } else {
            continue;
        }
        layout.push_back(line + " " + BoundsText(v->Bounds()));
    }
    return layout;
}

}  // namespace settingstest
