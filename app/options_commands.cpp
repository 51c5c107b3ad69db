// Commands 209 (Change Screen Size) and 235 (Save Options).
#include "app/catalog_app.h"
#include "app/utility_commands.h"
#include "settings/config_file.h"

void ScreenSizeToggle(CatalogApp& app) {
    app.ScreenModeSwitchGet().Toggle();
}

void OptionsSave(CatalogApp& app) {
    SaveConfig(app.Settings());
}
