// The desktop and the window switching it owns.
#include "ui/desktop.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/window.h"

namespace ui {

Desktop::Desktop(const Rect& bounds) : Group(bounds) {
    options |= optSelectable;
    growMode = growRight | growBottom;
}

// The desktop has no palette of its own: its windows map straight into the
// application palette, and the background uses entry 1.
void Desktop::Draw(DrawContext& dc) {
    dc.Fill(Extent(), pattern, dc.Colour(1));
    ChildrenDraw(dc);
}

std::vector<Window*> Desktop::Windows() const {
    std::vector<Window*> out;
    for (auto it = ZOrder().rbegin(); it != ZOrder().rend(); ++it)
        if (auto* w = dynamic_cast<Window*>(*it)) out.push_back(w);
    return out;
}

bool Desktop::WindowSelectNumber(int number) {
    for (Window* w : Windows()) {
        if (w->number == number && w->Selectable()) {
            WindowSelect(w);
            return true;
        }
    }
    return false;
}

void Desktop::WindowSelect(View* window) {
    if (!window || !Contains(window)) return;
    ToFront(window);
    window->Focus();
}

void Desktop::WindowNext(bool forward) {
    std::vector<View*> selectable;
    for (View* v : ZOrder())
        if (v->Selectable()) selectable.push_back(v);
    if (selectable.size() < 2) return;
    if (forward) {
        // The front window goes behind all others; the next one comes forward.
        View* front = selectable.back();
        ToBack(front);
        WindowSelect(selectable[selectable.size() - 2]);
    } else {
        WindowSelect(selectable.front());
    }
}

void Desktop::WindowCommandsUpdate() {
    Application* app = ApplicationGet();
    if (!app) return;
    const CommandSet windowCommands{cmWindowClose, cmWindowZoom, cmWindowMove, cmWindowNext,
                                    cmWindowPrev};
    // A modal window run in the application (a help window) counts too.
    const bool any = !Windows().empty() || dynamic_cast<Window*>(app->ModalTop()) != nullptr;
    if (any && !app->CommandIsEnabled(cmWindowNext))
        app->CommandsEnable(windowCommands);
    else if (!any && app->CommandIsEnabled(cmWindowNext))
        app->CommandsDisable(windowCommands);
}

void Desktop::BoundsChange(const Rect& bounds) {
    const Point before = Size();
    Group::BoundsChange(bounds);
    for (Window* w : Windows()) WindowKeepInView(*w, before, Size());
}

void Desktop::HandleEvent(Event& ev) {
    Group::HandleEvent(ev);
    if (ev.kind == EventKind::command) {
        switch (ev.message.command) {
            case cmWindowNext:
                WindowNext(true);
                ev.Consume(this);
                break;
            case cmWindowPrev:
                WindowNext(false);
                ev.Consume(this);
                break;
            default:
                break;
        }
    }
}

}  // namespace ui
