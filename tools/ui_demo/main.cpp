// The framework's demonstration program.
#include <cstdio>
#include <string>

#include "platform/terminal/ncurses_terminal.h"
#include "tools/ui_demo/demo_app.h"

// The terminal is declared before the application that works on it, so the application is
// destroyed first, while the terminal still exists.
int main() {
    std::string error;
    auto terminal = platform::NcursesTerminal::Open(error);
    if (!terminal) {
        std::fprintf(stderr, "cadenzo-ui-demo: %s\n", error.c_str());
        return 1;
    }
    demo::DemoApp app(*terminal);
    app.Run();
    return 0;
}
