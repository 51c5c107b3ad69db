// A terminal smaller than 80 by 24: the notice fits every size down to 1 by 1,
// keys are refused before any view sees them, a tracked mouse press ends
// without pressing anything, and the quit key ends the program from any loop.
#include "ui/too_small_notice.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/ui/support/ui_harness.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/status_line.h"

namespace ui {
namespace {

std::string Joined(const std::vector<WrappedLine>& lines) {
    std::string s;
    for (const WrappedLine& l : lines) s += l.text + "|";
    return s;
}

TEST(TooSmallNotice, TheWordingFitsEverySize) {
    struct Case {
        int columns, rows;
        const char* expected;  // lines joined by '|'; empty: only fitting is checked
    } cases[] = {
        {79, 23,
         "The terminal is too small.||Please make it at least 80 columns by 24 rows.||"
         "F10 ends the program.|"},
        {40, 5,
         "The terminal is too small.|Please make it at least 80 columns by 24|rows.|"
         "F10 ends the program.|"},
        {20, 5, "Terminal too small:|80x24 needed.|F10 ends the|program.|"},
        {12, 4, "Too small:|80x24|F10 exits|"},
        {5, 3, "80x24|F10|exits|"},
        {5, 1, "80x24|"},
        {4, 9, "!|"},
        {1, 1, "!|"},
    };
    for (const Case& c : cases) {
        const auto lines = TooSmallNoticeLines(c.columns, c.rows, 80, 24, "F10");
        EXPECT_EQ(Joined(lines), c.expected) << c.columns << "x" << c.rows;
    }
    // Every size up to the minimum: within the terminal, words whole, centred.
    for (int cols = 1; cols < 80; ++cols) {
        for (int rows = 1; rows < 24; ++rows) {
            const auto lines = TooSmallNoticeLines(cols, rows, 80, 24, "F10");
            ASSERT_FALSE(lines.empty());
            ASSERT_LE(static_cast<int>(lines.size()), rows) << cols << "x" << rows;
            for (const WrappedLine& l : lines) {
                const int width = static_cast<int>(l.text.size());
                ASSERT_LE(l.column + width, cols) << cols << "x" << rows << ": " << l.text;
                if (!l.text.empty()) {
                    EXPECT_EQ(l.column, (cols - width) / 2);
                }
            }
        }
    }
    // Without a quit key that sentence is left out.
    EXPECT_EQ(Joined(TooSmallNoticeLines(20, 3, 80, 24, "")),
              "Terminal too small:||80x24 needed.|");
}

// An application whose command 300 runs a modal dialog, as a window's
// command does, and keeps what the dialog ended with.
struct ModalApp : Application {
    explicit ModalApp(platform::TerminalBackend& t) : Application(t) { ViewsCreate(); }
    void HandleEvent(Event& ev) override {
        Application::HandleEvent(ev);
        if (ev.IsCommand(300)) {
            ev.Consume(this);
            auto d = std::make_unique<Dialog>(Rect(0, 0, 40, 10), "Modal");
            d->Insert(std::make_unique<Button>(Rect(2, 2, 12, 4), "O~K~", cmOk, buttonDefault));
            dialogResults.push_back(DesktopGet()->ExecView(std::move(d)));
        }
    }
    std::vector<uint16_t> dialogResults;
};

TEST(TooSmallTerminal, TheQuitKeyEndsTheProgramFromTheMainLoop) {
    for (Point size : {Point{1, 1}, Point{20, 5}}) {
        uitest::UiHarness h(uitest::UiHarness::NoApp{}, size.x, size.y);
        h.app = std::make_unique<ModalApp>(h.terminal);
        h.Text("xy");
        h.Key(keys::Alt('X'));
        EXPECT_EQ(h.app->Run(), cmQuit) << size.x << "x" << size.y;
        EXPECT_EQ(h.terminal.Tones().size(), 2u);  // the two letters, refused
    }
}

TEST(TooSmallTerminal, TheQuitKeyClosesAModalDialogFirst) {
    uitest::UiHarness h(uitest::UiHarness::NoApp{});
    auto* app = new ModalApp(h.terminal);
    h.app.reset(app);
    app->EventPut(Event::Command(300));
    h.Step([&] { EXPECT_TRUE(h.Shows("OK")); });
    h.terminal.ResizePush(20, 5);
    h.Key(keys::enter);  // refused: the dialog's default is not pressed
    h.Key(keys::Alt('X'));
    EXPECT_EQ(app->Run(), cmQuit);
    EXPECT_EQ(app->dialogResults, std::vector<uint16_t>{cmCancel});
}

// A window that refuses to close ends the quit: the program stays, and the
// loop waits for input again instead of spinning.
TEST(TooSmallTerminal, AQuitAWindowRefusesLeavesTheProgramWaiting) {
    struct Stubborn : Window {
        using Window::Window;
        bool Valid(uint16_t command) override { return command != cmQuit; }
    };
    uitest::UiHarness h(20, 5);
    h.Desktop().Insert(std::make_unique<Stubborn>(Rect(0, 0, 30, 10), "Stubborn"));
    h.Key(keys::Alt('X'));
    h.terminal.ResizePush(80, 25);
    h.Pump();
    EXPECT_TRUE(h.terminal.ScriptEmpty());
    EXPECT_TRUE(h.Shows("Stubborn"));
}

// A press a button is tracking when the terminal shrinks ends with its
// release, without pressing the button.
TEST(TooSmallTerminal, ATrackedPressEndsWithoutPressing) {
    uitest::UiHarness h;
    auto* d = h.Desktop().Insert(std::make_unique<Dialog>(Rect(10, 2, 50, 12), "Track"));
    auto* b = d->Insert(std::make_unique<Button>(Rect(2, 2, 12, 4), "~P~ress", 301));
    std::vector<uint16_t> commands;
    struct Recorder : View {
        Recorder(std::vector<uint16_t>& c) : View(Rect(0, 0, 0, 0)), commands(c) {
            options |= optPostProcess;
        }
        void HandleEvent(Event& ev) override {
            if (ev.kind == EventKind::command) commands.push_back(ev.message.command);
        }
        std::vector<uint16_t>& commands;
    };
    d->Insert(std::make_unique<Recorder>(commands));
    h.Pump();
    const Point at = b->ToGlobal({4, 0});
    h.terminal.MousePush(platform::MouseAction::press, at.x, at.y, mouseLeft, mouseLeft);
    bool downWhileSmall = false;
    h.terminal.ResizePush(20, 5);
    h.Step([&] { downWhileSmall = b->Down(); });
    h.terminal.MousePush(platform::MouseAction::release, at.x, at.y, 0, mouseLeft);
    h.terminal.ResizePush(80, 25);
    h.Pump();
    EXPECT_TRUE(downWhileSmall);
    EXPECT_FALSE(b->Down());
    EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace ui
