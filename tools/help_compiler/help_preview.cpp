// cadenzo-help-preview [-c CONTEXT] [HELPFILE]: shows a compiled help file in
// the help window as the program shows it, for the author of the help text.
// F1 opens the help window on CONTEXT (0 unless given), Alt+S runs the
// command shell, Alt+X or F10 ends. HELPFILE defaults to CDZHELP.HLP.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "platform/terminal/ncurses_terminal.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/help_window.h"
#include "ui/message_box.h"
#include "ui/shell.h"
#include "ui/static_text.h"
#include "ui/status_line.h"
#include "ui/window.h"

namespace {

using namespace ui;

// Command number shared by the status line item and HandleEvent below.
constexpr uint16_t cmShell = 208;

// Help is dealt with while events are fetched, in EventGet, and the shell when they are handled,
// in HandleEvent.
class PreviewApp : public Application {
  public:
    PreviewApp(platform::TerminalBackend& terminal, std::string helpFile, uint16_t context)
        : Application(terminal), helpFile_(std::move(helpFile)) {
        helpContext = context;
        // Called from this constructor's body, where virtual calls reach the StatusLineCreate
        // below; during the base constructor they would not. The desktop is used only after it.
        ViewsCreate();
        auto w = std::make_unique<Window>(Rect(2, 1, 62, 9), "Help Preview");
        w->Insert(std::make_unique<StaticText>(
            Rect(2, 1, 58, 7), "Help file: " + helpFile_ + "\nContext: " + std::to_string(context) +
                                   "\n\nF1 shows the topic, Tab and Enter follow keywords, Esc "
                                   "closes it. Alt+S opens a shell."));
        DesktopGet()->Insert(std::move(w));
    }

    std::unique_ptr<StatusLine> StatusLineCreate(const Rect& extent) override {
        // The range 0 to 0xFFFF covers every 16-bit help context, so the same keys hold
        // throughout. F10 and Alt+X share cmQuit.
        std::vector<StatusDef> defs{StatusDef{0,
                                              0xFFFF,
                                              {StatusItem{"~F1~ Help", keys::F(1), cmHelp},
                                               StatusItem{"~Alt+S~ Shell", keys::Alt('S'), cmShell},
                                               StatusItem{"~F10~ Exit", keys::F(10), cmQuit},
                                               StatusItem{"", keys::Alt('X'), cmQuit}}}};
        // The bottom row of the screen: an extent of 80 by 25 gives Rect(0, 24, 80, 25).
        return std::make_unique<StatusLine>(Rect(0, extent.b.y - 1, extent.b.x, extent.b.y),
                                            std::move(defs));
    }

    void EventGet(Event& ev) override {
        Application::EventGet(ev);
        // The flag keeps a second F1, fetched while the help window is running, from opening
        // another window on top; that event is passed on unchanged.
        if (ev.IsCommand(cmHelp) && !helpInUse_) {
            helpInUse_ = true;
            // Opened anew for every F1, so a help file compiled again in the meantime is shown
            // without restarting the preview.
            auto file = std::make_unique<HelpFile>(
                std::make_unique<FileStream>(helpFile_, FileStream::Mode::read));
            if (!file->ok()) {
                Tone(220, 200);
                MessageBoxRun("Error Opening Help File", MessageKind::error, false);
            } else {
                DesktopGet()->ExecView(std::make_unique<HelpWindow>(
                    HelpWindow::DefaultBounds(), std::move(file), HelpContextGet()));
                // Emptied so that the cmHelp already answered is not handled again by the caller.
                ev = Event{};
            }
            helpInUse_ = false;
        }
    }

    void HandleEvent(Event& ev) override {
        Application::HandleEvent(ev);
        // Tested after the base class has had the event.
        if (ev.IsCommand(cmShell)) {
            ev.Consume(this);
            DosShellRun(*this, "\x1b[33;5;1mType EXIT to return to the help preview.\x1b[0m");
        }
    }

  private:
    std::string helpFile_;
    bool helpInUse_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    std::string file = "CDZHELP.HLP";
    unsigned long context = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-c" && i + 1 < argc) {
            char* end = nullptr;
            context = std::strtoul(argv[++i], &end, 10);
            // The number must fill the whole argument, so "12x" is refused. The upper limit makes
            // the cast to uint16_t below lossless.
            if (*end != '\0' || context > 65535) {
                std::fprintf(stderr, "cadenzo-help-preview: a context is 0 to 65535\n");
                return 2;
            }
        } else {
            file = arg;
        }
    }
    try {
        // Declared before app, which holds on to it, so it is destroyed after app. Both are gone
        // before a catch block prints its message.
        platform::NcursesTerminal terminal;
        PreviewApp app(terminal, file, static_cast<uint16_t>(context));
        app.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cadenzo-help-preview: %s\n", e.what());
        return 1;
    }
    return 0;
}
