#include "ui/history_window.h"

#include "ui/commands.h"
#include "ui/history_list.h"
#include "ui/scroll_bar.h"

namespace ui {

namespace {

// The history window takes its colours from the dialog it drops down in:
// frame and text like an input line, the scroll bar in the history colours.
constexpr uint8_t historyWindowPalette[] = {
    DialogColour::inputNormal,    DialogColour::inputNormal,     DialogColour::inputArrows,
    DialogColour::historyBarPage, DialogColour::historyBarIcons, DialogColour::inputNormal,
    DialogColour::inputSelected,  DialogColour::inputNormal};
// Into the window's palette: text, text, focused entry, chosen entry, divider.
constexpr uint8_t historyViewerPalette[] = {
    WindowColour::scrollerNormal, WindowColour::scrollerNormal, WindowColour::scrollerSelected,
    WindowColour::scrollerNormal, WindowColour::scrollerNormal};

}  // namespace

HistoryViewer::HistoryViewer(const Rect& bounds, ScrollBar* vScrollBar, int historyId)
    : StringListViewer(bounds, 1, vScrollBar, HistoryEntries(historyId)) {}

PaletteSpan HistoryViewer::PaletteGet() const {
    return historyViewerPalette;
}

void HistoryViewer::ItemSelect(int item) {
    (void)item;
    EndModal(cmOk);
}

void HistoryViewer::HandleEvent(Event& ev) {
    if (ev.kind == EventKind::mousePress && ev.mouse.changed == mouseLeft) {
        // A click takes the entry it is released on.
        int item = ItemAt(ToLocal(ev.mouse.where));
        if (item >= 0) ItemFocus(item);
        Event track = ev;
        while (MouseTrack(track)) {
            if (int under = ItemAt(ToLocal(track.mouse.where)); under >= 0) ItemFocus(under);
        }
        int released = ItemAt(ToLocal(track.mouse.where));
        ev.Consume(this);
        if (released >= 0) ItemSelect(released);
        return;
    }
    if (ev.kind == EventKind::keyPress && Focused()) {
        if (ev.key.code == keys::enter) {
            ev.Consume(this);
            if (Range() > 0)
                ItemSelect(FocusedItem());
            else
                EndModal(cmCancel);
            return;
        }
        if (ev.key.code == keys::esc) {
            ev.Consume(this);
            EndModal(cmCancel);
            return;
        }
    }
    StringListViewer::HandleEvent(ev);
}

HistoryWindow::HistoryWindow(const Rect& bounds, int historyId) : Window(bounds, "", 0) {
    flags = windowClose;
    // A scroll bar on the right frame only when the list is longer than the window.
    ScrollBar* barView = nullptr;
    if (static_cast<int>(HistoryCount(historyId)) > Size().y - 2)
        barView =
            Insert(std::make_unique<ScrollBar>(Rect(Size().x - 1, 1, Size().x, Size().y - 1)));
    viewer_ = Insert(std::make_unique<HistoryViewer>(Extent().Grown(-1, -1), barView, historyId));
    viewer_->Focus();
}

PaletteSpan HistoryWindow::PaletteGet() const {
    return historyWindowPalette;
}

std::string HistoryWindow::Chosen() const {
    int item = viewer_->FocusedItem();
    if (item < 0) return {};
    return viewer_->Items()[static_cast<size_t>(item)];
}

void HistoryWindow::HandleEvent(Event& ev) {
    Window::HandleEvent(ev);
    if (ev.IsKey(keys::esc) || ev.IsCommand(cmCancel)) {
        ev.Consume(this);
        EndModal(cmCancel);
    }
}

void HistoryWindow::EventUnhandled(Event& ev) {
    // A press outside the window closes it without a choice.
    if (ev.kind == EventKind::mousePress && !ContainsGlobal(ev.mouse.where)) {
        ev.Consume(this);
        EndModal(cmCancel);
    }
}

}  // namespace ui
