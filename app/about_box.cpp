// Command 200: the About box.
#include <memory>

#include "app/catalog_app.h"
#include "app/utility_commands.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/static_text.h"
#include "ui/text_wrap.h"

// Builds the box in full before showing it, since the dialog is moved into ExecView and the local
// pointer is empty afterwards.
void AboutBoxShow(CatalogApp& app) {
    auto dialog = std::make_unique<ui::Dialog>(ui::Rect(1, 1, 40, 15), "");
    dialog->options |= ui::optCentre;
    dialog->flags = 0;
    std::string text;
    for (const char* line :
         {" Cadenzo v2.0", "", "A catalogue of the songs and", "albums of your music collection"}) {
        // The first line adds its centre mark, so text is non-empty from then on and the empty
        // second line still gets a row.
        if (!text.empty()) text += '\n';
        text += ui::CentreMark;
        text += line;
    }
    dialog->Insert(std::make_unique<ui::StaticText>(dialog->Extent().Grown(-2, -3), text));
    dialog->Insert(std::make_unique<ui::Button>(ui::Rect(5, 10, 17, 12), "~O~K", ui::cmOk));
    app.DesktopGet()->ExecView(std::move(dialog));
}
