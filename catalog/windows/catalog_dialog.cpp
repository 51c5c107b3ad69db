/*
 * Gives the catalogue windows their shared closing, field transfer and event order. Article lines
 * settle on a button's press notice, before the framework's dialog sees it, and again in FormGet,
 * which also covers commands that came without a button.
 */
#include "catalog/windows/catalog_dialog.h"

#include "catalog/windows/article_input_line.h"
#include "ui/commands.h"

CatalogDialog::CatalogDialog(const ui::Rect& bounds, std::string title, uint16_t helpContext,
                             uint16_t probe)
    : ui::Dialog(bounds, title.substr(0, 80)), probe_(probe) {
    options |= ui::optCentre;
    flags = ui::windowMove;
    this->helpContext = helpContext;
}

void CatalogDialog::CloseWindow() {
    CloseNow();
}

void CatalogDialog::ArticleLinesSettle() {
    for (ui::View* view : CreationOrder())
        if (auto* line = dynamic_cast<ArticleInputLine*>(view)) line->ArticleMove();
}

void CatalogDialog::FormGet(std::span<uint8_t> out) {
    ArticleLinesSettle();
    DataGet(out);
}

void CatalogDialog::FormSet(std::span<const uint8_t> in) {
    DataSet(in);
    DrawView();
}

void CatalogDialog::HandleEvent(ui::Event& ev) {
    if (ev.IsKey(keys::esc) || ev.IsCommand(ui::cmCancel)) {
        // The event is finished before the window closes, and the return keeps later steps from
        // using a closed window.
        ev.Consume(this);
        CloseWindow();
        return;
    }
    if (ev.IsBroadcast(ui::cmButtonPressNotice)) ArticleLinesSettle();
    ui::Dialog::HandleEvent(ev);
    // An event the framework's dialog used up must not reach the probe or the window's commands.
    if (ev.Empty()) return;
    if (probe_ != 0 && ev.IsBroadcast(probe_)) {
        ev.Consume(this);
        return;
    }
    CommandHandle(ev);
}

ui::View* CatalogWindowRaise(ui::Desktop& desktop, uint16_t probe) {
    ui::View* answered = desktop.Broadcast(probe);
    if (answered) desktop.WindowSelect(answered);
    return answered;
}
