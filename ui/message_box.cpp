/*
 * Builds small modal dialogs from a text and a message kind, and runs them on the desktop, or on
 * the application itself when there is no desktop. The kind decides the title and the buttons.
 * Both run functions build the dialog through MessageBoxCreate and return what ExecView gives;
 * without an application they return cmCancel and show nothing.
 */
#include "ui/message_box.h"

#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/static_text.h"
#include "ui/text_wrap.h"

namespace ui {

namespace {

constexpr int buttonWidth = 10;
constexpr int buttonHeight = 2;
constexpr int buttonGap = 2;

struct ButtonSpec {
    const char* title;
    uint16_t command;
};

const char* TitleOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::error:
            return "Error";
        case MessageKind::confirmation:
            return "Confirm";
        case MessageKind::information:
            break;
    }
    return "Information";
}

std::vector<ButtonSpec> ButtonsOf(MessageKind kind) {
    if (kind == MessageKind::confirmation) return {{"~Y~es", cmYes}, {"~N~o", cmNo}};
    return {{"O~K~", cmOk}};
}

// Every line of the text marked for centring.
std::string CentredLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    // The first line has no newline before it, so it gets its mark here; "a\nb" ends up with two
    // marks.
    out.push_back(CentreMark);
    for (char c : text) {
        out.push_back(c);
        if (c == '\n') out.push_back(CentreMark);
    }
    return out;
}

Group* HostOf(Application* app) {
    if (!app) return nullptr;
    if (Desktop* desk = app->DesktopGet()) return desk;
    return app;
}

}  // namespace

std::unique_ptr<Dialog> MessageBoxCreate(const Rect& bounds, std::string_view text,
                                         MessageKind kind, bool centred) {
    auto box = std::make_unique<Dialog>(bounds, TitleOf(kind));
    int w = bounds.Width();
    int h = bounds.Height();
    // The text area ends at h - 3, the row where the buttons begin.
    box->Insert(std::make_unique<StaticText>(Rect(3, 2, w - 2, h - 3),
                                             centred ? CentredLines(text) : std::string(text)));
    auto buttons = ButtonsOf(kind);
    // There is one gap fewer than buttons, hence the subtraction. Two buttons take 2 * 12 - 2 = 22
    // columns, so in a box 40 wide they start at columns 9 and 21.
    int total = static_cast<int>(buttons.size()) * (buttonWidth + buttonGap) - buttonGap;
    int x = (w - total) / 2;
    for (const auto& button : buttons) {
        box->Insert(std::make_unique<Button>(Rect(x, h - 3, x + buttonWidth, h - 3 + buttonHeight),
                                             button.title, button.command));
        x += buttonWidth + buttonGap;
    }
    return box;
}

uint16_t MessageBoxRunAt(const Rect& bounds, std::string_view text, MessageKind kind,
                         bool centred) {
    Group* host = HostOf(Application::Current());
    if (!host) return cmCancel;
    return host->ExecView(MessageBoxCreate(bounds, text, kind, centred));
}

uint16_t MessageBoxRun(std::string_view text, MessageKind kind, bool centred) {
    Group* host = HostOf(Application::Current());
    if (!host) return cmCancel;
    Rect r(0, 0, messageBoxWidth, messageBoxHeight);
    Point size = host->Size();
    // On a host of 80 by 23 cells the box is placed at column 20, row 7.
    r = r.Moved((size.x - messageBoxWidth) / 2, (size.y - messageBoxHeight) / 2);
    return host->ExecView(MessageBoxCreate(r, text, kind, centred));
}

}  // namespace ui
