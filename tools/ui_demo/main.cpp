// The framework's demonstration program.
#include <cstdio>
#include <exception>

#include "platform/terminal/ncurses_terminal.h"
#include "tools/ui_demo/demo_app.h"

int main() {
    try {
        platform::NcursesTerminal terminal;
        demo::DemoApp app(terminal);
        app.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cadenzo-ui-demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
