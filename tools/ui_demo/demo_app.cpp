/*
 * Builds the demonstration's menu bar and status line and answers their commands by running modal
 * dialogs or opening windows. Menu entries and status items carry command numbers, and HandleEvent
 * leads each demonstration command to the code that shows the matching view. The modal methods
 * keep one order: build the dialog, keep a raw pointer, hand ownership to the desktop, run
 * ExecView, read the results, destroy the dialog. The results then appear in a message box.
 * Windows run no loop of their own and stay with the desktop.
 */
#include "tools/ui_demo/demo_app.h"

#include <cstring>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/color_dialog.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/file_dialog.h"
#include "ui/history_button.h"
#include "ui/input_line.h"
#include "ui/label.h"
#include "ui/list_viewer.h"
#include "ui/menu_bar.h"
#include "ui/message_box.h"
#include "ui/scroll_bar.h"
#include "ui/static_text.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace demo {

using namespace ui;

// The views are created here and not in the base constructor, where a virtual call would not reach
// the overrides of MenuBarCreate and StatusLineCreate below.
DemoApp::DemoApp(platform::TerminalBackend& terminal) : Application(terminal) {
    ViewsCreate();
}

std::unique_ptr<MenuBar> DemoApp::MenuBarCreate(const Rect& extent) {
    // The Exit entry shows F10 but carries no key code, since the status line item maps that key
    // to cmQuit. F2 and F3 are bound in both places.
    std::vector<MenuItem> menus{
        MenuItem::Submenu(
            "~F~ile", {MenuItem::Entry("~O~pen...", cmDemoFiles, 0, 0, ""), MenuItem::Separator(),
                       MenuItem::Entry("E~x~it", cmQuit, 0, 0, "F10")}),
        MenuItem::Submenu("~D~ialogs",
                          {MenuItem::Entry("~I~nformation", cmDemoInformation),
                           MenuItem::Entry("~E~rror", cmDemoError),
                           MenuItem::Entry("~C~onfirmation", cmDemoConfirm), MenuItem::Separator(),
                           MenuItem::Entry("~F~orm...", cmDemoForm, keys::F(2), 0, "F2"),
                           MenuItem::Entry("~L~ist...", cmDemoList),
                           MenuItem::Entry("C~o~lours...", cmDemoColours)}),
        MenuItem::Submenu("~W~indow",
                          {MenuItem::Entry("~N~ew", cmDemoWindow, keys::F(3), 0, "F3"),
                           MenuItem::Entry("~Z~oom", cmWindowZoom, keys::F(5), 0, "F5"),
                           MenuItem::Entry("N~e~xt", cmWindowNext, keys::F(6), 0, "F6"),
                           MenuItem::Entry("~C~lose", cmWindowClose, keys::AltF(3), 0, "Alt+F3")}),
    };
    return std::make_unique<MenuBar>(Rect(0, 0, extent.b.x, 1), std::move(menus));
}

std::unique_ptr<StatusLine> DemoApp::StatusLineCreate(const Rect& extent) {
    std::vector<StatusDef> defs{{0,
                                 0xFFFF,
                                 {{"~F2~ Form", keys::F(2), cmDemoForm},
                                  {"~F3~ Window", keys::F(3), cmDemoWindow},
                                  {"~F9~ Menu", keys::none, 0},
                                  {"~F10~ Exit", keys::F(10), cmQuit}}}};
    return std::make_unique<StatusLine>(Rect(0, extent.b.y - 1, extent.b.x, extent.b.y),
                                        std::move(defs));
}

// The base class goes first, so cmQuit and whatever the views consume never reach the switch. An
// unknown command returns without Consume and stays open to the caller.
void DemoApp::HandleEvent(Event& ev) {
    Application::HandleEvent(ev);
    if (ev.kind != EventKind::command) return;
    switch (ev.message.command) {
        case cmDemoInformation:
            MessageBoxRun("This is an information box.\nIts lines are centred.",
                          MessageKind::information);
            break;
        case cmDemoError:
            Tone(220, 200);
            MessageBoxRun("Something went wrong.", MessageKind::error);
            break;
        case cmDemoConfirm: {
            // The question box has closed before the second box opens. An answer other than cmYes
            // or cmNo counts as cancelling.
            const uint16_t r = MessageBoxRun("Do you like it?", MessageKind::confirmation);
            MessageBoxRun(r == cmYes  ? "You answered Yes."
                          : r == cmNo ? "You answered No."
                                      : "You cancelled.",
                          MessageKind::information);
            break;
        }
        case cmDemoForm:
            FormRun();
            break;
        case cmDemoList:
            ListRun();
            break;
        case cmDemoWindow:
            WindowOpen();
            break;
        case cmDemoFiles:
            FilesRun();
            break;
        case cmDemoColours:
            if (PaletteEdit(*this, PaletteInUse(),
                            {{"Desktop", DesktopColorItems()},
                             {"Menus", MenuColorItems()},
                             {"Dialogs", DialogColorItems()}},
                            PaletteModeGet() == PaletteMode::monochrome))
                RepaintAll();
            break;
        default:
            return;
    }
    ev.Consume(this);
}

namespace {
// Reads a counted string: the first byte is the length and the text follows, so the bytes 3, 'A',
// 'b', 'c' give "Abc". Bytes of the field beyond the count are ignored.
std::string CountedText(const uint8_t* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}
}  // namespace

// The data read back lies in a fixed order: name, artist, check boxes, radio buttons. Adding,
// removing or reordering a control that holds data means changing the offsets used after the
// dialog closes.
void DemoApp::FormRun() {
    auto d = std::make_unique<Dialog>(Rect(0, 0, 60, 16), "Form");
    d->options |= optCentre;
    auto* name = d->Insert(std::make_unique<InputLine>(Rect(12, 2, 44, 3), 30));
    d->Insert(std::make_unique<HistoryButton>(Rect(44, 2, 47, 3), name, 1));
    d->Insert(std::make_unique<Label>(Rect(3, 2, 10, 3), "~N~ame", name));
    auto* artist = d->Insert(std::make_unique<InputLine>(Rect(12, 4, 44, 5), 30));
    d->Insert(std::make_unique<HistoryButton>(Rect(44, 4, 47, 5), artist, 2));
    d->Insert(std::make_unique<Label>(Rect(3, 4, 10, 5), "~A~rtist", artist));
    auto* media = d->Insert(std::make_unique<CheckBoxes>(
        Rect(12, 6, 28, 9), std::vector<std::string>{"~C~D", "~L~P", "Cassette"}));
    d->Insert(std::make_unique<Label>(Rect(3, 6, 10, 7), "~M~edia", media));
    auto* kind = d->Insert(std::make_unique<RadioButtons>(
        Rect(32, 6, 56, 9),
        std::vector<std::string>{"~S~ong list", "Al~b~um list", "Album ~d~etail"}));
    (void)kind;
    d->Insert(std::make_unique<StaticText>(Rect(3, 10, 56, 11),
                                           "\x03Tab moves, Space ticks, Enter is OK."));
    d->Insert(std::make_unique<Button>(Rect(34, 12, 44, 14), "O~K~", cmOk, buttonDefault));
    d->Insert(std::make_unique<Button>(Rect(46, 12, 56, 14), "Cancel", cmCancel));
    // Insert takes over the unique_ptr, so the raw pointer must be fetched first. It is good until
    // Destroy.
    Dialog* dialog = d.get();
    name->Select();
    DesktopGet()->Insert(std::move(d));
    const uint16_t r = DesktopGet()->ExecView(*dialog);
    // The values live in the controls, so they are copied out before Destroy, even when the dialog
    // was cancelled.
    std::vector<uint8_t> data(dialog->DataSize());
    dialog->DataGet(data);
    DesktopGet()->Destroy(dialog);
    if (r != cmOk) return;
    const uint8_t* p = data.data();
    const std::string n = CountedText(p);
    // An input line with a limit of 30 fills 31 bytes, one for the length and 30 for text. The
    // artist thus starts at offset 31 and the check boxes at 62.
    p += 31;
    const std::string a = CountedText(p);
    p += 31;
    // Both values are 16 bits with the low byte first: the bytes 5, 0, 1, 0 give media 5 and
    // report 1.
    const int mediaBits = p[0] | (p[1] << 8);
    const int report = p[2] | (p[3] << 8);
    MessageBoxRun("Name: " + n + "\nArtist: " + a + "\nMedia " + std::to_string(mediaBits) +
                      ", report " + std::to_string(report),
                  MessageKind::information);
}

void DemoApp::ListRun() {
    auto d = std::make_unique<Dialog>(Rect(0, 0, 40, 16), "List");
    d->options |= optCentre;
    auto* bar = d->Insert(std::make_unique<ScrollBar>(Rect(30, 2, 31, 12)));
    std::vector<std::string> items;
    for (int i = 1; i <= 40; ++i) items.push_back("Track " + std::to_string(i));
    auto* list = d->Insert(std::make_unique<StringListViewer>(Rect(3, 2, 30, 12), 1, bar, items));
    d->Insert(std::make_unique<Button>(Rect(14, 13, 24, 15), "O~K~", cmOk, buttonDefault));
    Dialog* dialog = d.get();
    list->Select();
    DesktopGet()->Insert(std::move(d));
    const uint16_t r = DesktopGet()->ExecView(*dialog);
    // The focused item is read while the list still exists. The local items outlive the dialog, so
    // the index can be looked up afterwards, and a negative index shows no box.
    const int chosen = list->FocusedItem();
    DesktopGet()->Destroy(dialog);
    if (r == cmOk && chosen >= 0)
        MessageBoxRun("You chose " + items[chosen] + ".", MessageKind::information);
}

void DemoApp::FilesRun() {
    auto d = std::make_unique<FileDialog>("*", "Open a File", "~N~ame",
                                          fileDialogOk | fileDialogCancel, 3);
    FileDialog* dialog = d.get();
    DesktopGet()->Insert(std::move(d));
    const uint16_t r = DesktopGet()->ExecView(*dialog);
    // The name is copied before the dialog goes. Any closing command except cmCancel accepts it,
    // unless it is empty.
    const std::string file = dialog->FileName();
    DesktopGet()->Destroy(dialog);
    if (r != cmCancel && !file.empty()) MessageBoxRun("Chosen:\n" + file, MessageKind::information);
}

void DemoApp::WindowOpen() {
    ++windows_;
    // Window numbers run from 1 to 9 because Alt with a digit selects only those. The ninth window
    // gets 9 instead of the remainder 0, and the tenth is number 1 again, though its title says
    // "Window 10".
    const int n = windows_ % 9 == 0 ? 9 : windows_ % 9;
    // Each window opens three columns right of and one row below the one before. After eight the
    // cascade restarts, so the ninth opens at column 2, row 1 like the first.
    const int offset = (windows_ - 1) % 8;
    auto w =
        std::make_unique<Window>(Rect(2 + 3 * offset, 1 + offset, 42 + 3 * offset, 11 + offset),
                                 "Window " + std::to_string(windows_), n);
    w->Insert(std::make_unique<StaticText>(Rect(2, 2, 36, 8),
                                           "Drag the top row to move me, the corner to resize. "
                                           "Alt+" +
                                               std::to_string(n) + " selects me."));
    DesktopGet()->Insert(std::move(w));
}

}  // namespace demo
