#include "app/screen_mode.h"

#include "ui/application.h"

void ScreenModeChange(ui::Application& app, std::uint16_t mode) {
    app.ScreenModeSet(mode);
    const int rows = (mode & ui::screenModeFont8x8) ? 50 : 25;
    // The terminal reports its new size as a resize, which the application follows.
    app.Terminal().SizeRequest(80, rows);
}
