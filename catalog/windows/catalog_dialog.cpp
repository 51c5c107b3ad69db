#include "catalog/windows/catalog_dialog.h"

#include "catalog/windows/article_input_line.h"
#include "catalog/windows/date_input_line.h"
#include "ui/commands.h"
#include "ui/window.h"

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

void CatalogDialog::LinesSettle() {
    for (ui::View* view : CreationOrder()) {
        if (auto* line = dynamic_cast<ArticleInputLine*>(view)) line->ArticleMove();
        if (auto* date = dynamic_cast<DateInputLine*>(view)) date->SlashesMake();
    }
}

void CatalogDialog::FormGet(std::span<uint8_t> out) {
    LinesSettle();
    DataGet(out);
}

void CatalogDialog::FormSet(std::span<const uint8_t> in) {
    DataSet(in);
    DrawView();
}

void CatalogDialog::HandleEvent(ui::Event& ev) {
    if (ev.IsKey(keys::esc) || ev.IsCommand(ui::cmCancel)) {
        ev.Consume(this);
        CloseWindow();
        return;
    }
    if (ev.IsBroadcast(ui::cmButtonPressNotice)) LinesSettle();
    ui::Dialog::HandleEvent(ev);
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

void CatalogWindowClose(ui::Desktop& desktop, uint16_t probe) {
    if (ui::View* answered = desktop.Broadcast(probe)) {
        if (auto* open = dynamic_cast<ui::Window*>(desktop.ChildHolding(answered)))
            open->CloseNow();
    }
}
