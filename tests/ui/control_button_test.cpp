#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/input_line.h"
#include "ui/menu_bar.h"
#include "ui/message_box.h"

namespace ui::testing {
namespace {

constexpr uint16_t cmFind = 300;
constexpr uint16_t cmEdit = 301;

// A dialog at (10, 2) on the desktop, screen origin (10, 3): an input line,
// a check box and two buttons.
class ButtonTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        dialog = DialogOpen(Rect(10, 2, 60, 14));
        line = dialog->Insert(std::make_unique<InputLine>(Rect(2, 2, 22, 3), 20));
        boxes = dialog->Insert(
            std::make_unique<CheckBoxes>(Rect(2, 4, 20, 5), std::vector<std::string>{"Laser"}));
        find = dialog->Insert(std::make_unique<Button>(Rect(2, 8, 12, 10), "~F~ind", cmFind));
        edit = dialog->Insert(std::make_unique<Button>(Rect(14, 8, 24, 10), "~E~dit", cmEdit));
        Pump();
    }
    // Screen cell of a point of the dialog.
    static int X(int x) { return 10 + x; }
    static int Y(int y) { return 3 + y; }

    RecordingDialog* dialog = nullptr;
    InputLine* line = nullptr;
    CheckBoxes* boxes = nullptr;
    Button* find = nullptr;
    Button* edit = nullptr;
};

TEST_F(ButtonTest, AltLetterPressesWithoutMovingTheFocus) {
    ASSERT_TRUE(line->Focused());
    Key(keys::Alt('e'));
    Pump();
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmEdit});
    EXPECT_TRUE(line->Focused());
    EXPECT_EQ(line->Text(), "");
}

TEST_F(ButtonTest, PlainLetterPressesOnlyWhenTheFocusIsNotOnALine) {
    Type("fe");
    Pump();
    EXPECT_TRUE(dialog->commands.empty());
    EXPECT_EQ(line->Text(), "fe");
    boxes->Focus();
    Type("f");
    Pump();
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmFind});
    EXPECT_TRUE(boxes->Focused());
}

TEST_F(ButtonTest, EnterAndSpacePressTheFocusedButton) {
    for (uint16_t k : {keys::enter, keys::space}) {
        dialog->commands.clear();
        edit->Focus();
        Key(k);
        Pump();
        EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmEdit}) << "key " << k;
    }
    // Without the focus neither key presses it.
    dialog->commands.clear();
    line->Focus();
    Key(keys::space);
    Key(keys::enter);
    Pump();
    EXPECT_TRUE(dialog->commands.empty());
}

// The button built as the default looks like one and takes Enter only while
// no other button has the focus; a focused button is the default meanwhile.
TEST_F(ButtonTest, TheDefaultGoesWithTheFocusAndComesBack) {
    auto* ok =
        dialog->Insert(std::make_unique<Button>(Rect(26, 8, 36, 10), "O~K~", cmOk, buttonDefault));
    line->Focus();
    Pump();
    auto face = [&](int x) { return Attr(X(x + 1), Y(8)); };
    const uint8_t normal = PaletteEntry(32 + DialogColour::buttonNormal - 1);
    const uint8_t asDefault = PaletteEntry(32 + DialogColour::buttonDefault - 1);
    const uint8_t selected = PaletteEntry(32 + DialogColour::buttonSelected - 1);
    ASSERT_NE(normal, asDefault);
    EXPECT_EQ(face(26), asDefault);
    EXPECT_EQ(face(2), normal);
    EXPECT_TRUE(ok->AmDefault());

    find->Focus();
    Pump();
    EXPECT_EQ(face(2), selected);
    EXPECT_EQ(face(26), normal);
    EXPECT_FALSE(ok->AmDefault());
    EXPECT_TRUE(find->AmDefault());
    Key(keys::enter);
    Pump();
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmFind});

    line->Focus();
    Key(keys::enter);
    Pump();
    EXPECT_EQ(face(26), asDefault);
    EXPECT_EQ(dialog->commands, (std::vector<uint16_t>{cmFind, cmOk}));
}

// A press by the letter issues the command before the screen is drawn
// again; that drawing shows the button pushed in together with the
// command's effect, and the look goes back a moment later by itself.
TEST_F(ButtonTest, AHotKeyRunsTheCommandBeforeTheNextDraw) {
    Button::pressShowMs = 100;
    int flushesAtKey = -1, flushesAtCommand = -1;
    dialog->onCommand = [&](uint16_t) { flushesAtCommand = term.FlushCount(); };
    const std::string up = Row(Y(8), X(14), 10);
    std::string drawnWithCommand, drawnSoonAfter, drawnLater;
    size_t commandsAtDraw = 0;
    term.StepPush([&] { flushesAtKey = term.FlushCount(); });
    term.KeyPush(keys::Alt('e'));
    term.StepPush([&] {
        drawnWithCommand = Row(Y(8), X(14), 10);
        commandsAtDraw = dialog->commands.size();
    });
    // A mouse move within the moment, then one after it.
    term.MousePush(platform::MouseAction::move, 0, 0, 0, 0, 50);
    term.StepPush([&] { drawnSoonAfter = Row(Y(8), X(14), 10); });
    term.MousePush(platform::MouseAction::move, 1, 0, 0, 0, 100);
    term.StepPush([&] { drawnLater = Row(Y(8), X(14), 10); });
    Pump();
    Button::pressShowMs = 0;
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmEdit});
    EXPECT_EQ(flushesAtCommand, flushesAtKey) << "the screen was drawn before the command ran";
    EXPECT_EQ(commandsAtDraw, 1u);
    EXPECT_EQ(drawnWithCommand, "    Edit  ");  // pushed in: no shadow, title moved
    EXPECT_EQ(drawnSoonAfter, "    Edit  ");
    EXPECT_EQ(drawnLater, up);
    EXPECT_FALSE(edit->Down());
}

// A button whose command closes its box is gone before its look would go
// back: nothing is drawn for it afterwards.
TEST_F(ButtonTest, APressThatClosesTheBoxLeavesNoTimerBehind) {
    Button::pressShowMs = 100;
    term.KeyPush(keys::Alt('k'));
    const uint16_t result = MessageBoxRun("Closed by its key", MessageKind::information);
    term.MousePush(platform::MouseAction::move, 0, 0, 0, 0, 500);
    Pump();
    Button::pressShowMs = 0;
    EXPECT_EQ(result, cmOk);
    EXPECT_FALSE(term.TextFind("Closed by its key"));
}

TEST_F(ButtonTest, ClickFocusesThenPressesOnRelease) {
    term.ClickPush(X(5), Y(8));
    Pump();
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmFind});
    EXPECT_TRUE(find->Focused());
}

TEST_F(ButtonTest, ReleaseOutsideDoesNotPress) {
    term.DragPush(X(5), Y(8), X(5), Y(12));
    Pump();
    EXPECT_TRUE(dialog->commands.empty());
    EXPECT_FALSE(find->Down());
}

TEST_F(ButtonTest, HeldButtonIsDrawnPushedIn) {
    const std::string up = Row(Y(8), X(2), 10);
    term.MousePush(platform::MouseAction::press, X(5), Y(8), mouseLeft, mouseLeft);
    term.MousePush(platform::MouseAction::move, X(6), Y(8), mouseLeft, 0);
    std::string held;
    term.StepPush([&] { held = Row(Y(8), X(2), 10); });
    term.MousePush(platform::MouseAction::release, X(6), Y(8), 0, mouseLeft);
    Pump();
    EXPECT_EQ(up, "   Find  \xDC");
    // Pushed in: the title one column to the right, no shadow beside it.
    EXPECT_EQ(held, "    Find  ");
    EXPECT_EQ(Row(Y(8), X(2), 10), up);
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmFind});
}

TEST_F(ButtonTest, RightButtonDoesNotPress) {
    term.ClickPush(X(5), Y(8), mouseRight);
    Pump();
    EXPECT_TRUE(dialog->commands.empty());
}

TEST_F(ButtonTest, DisabledCommandDisablesTheButton) {
    app->CommandDisable(cmEdit);
    Key(keys::Alt('e'));
    term.ClickPush(X(16), Y(8));
    Pump();
    EXPECT_TRUE(edit->StateHas(stateDisabled));
    EXPECT_TRUE(dialog->commands.empty());
    EXPECT_TRUE(line->Focused());
    EXPECT_EQ(Attr(X(20), Y(8)), PaletteEntry(32 + DialogColour::buttonDisabled - 1));
    app->CommandEnable(cmEdit);
    Key(keys::Alt('e'));
    Pump();
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmEdit});
}

TEST_F(ButtonTest, PressIsAnnouncedToTheWindowBeforeTheCommand) {
    // A view beside the buttons hears of the press while the command is still to come.
    struct Listener : View {
        Listener(RecordingDialog* d) : View(Rect(0, 0, 1, 1)), dialog(d) {}
        RecordingDialog* dialog;
        std::vector<size_t> commandsSeen;
        void HandleEvent(Event& ev) override {
            if (ev.IsBroadcast(cmButtonPressNotice))
                commandsSeen.push_back(dialog->commands.size());
        }
    };
    auto* listener = dialog->Insert(std::make_unique<Listener>(dialog));
    Key(keys::Alt('f'));
    Pump();
    EXPECT_EQ(listener->commandsSeen, std::vector<size_t>{0});
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{cmFind});
}

}  // namespace
}  // namespace ui::testing

namespace ui::testing {
namespace {

// An application with an "~E~dit" menu: Alt+E must reach a window's ~E~dit
// button before the menu bar.
class MenuApp : public Application {
  public:
    explicit MenuApp(platform::TerminalBackend& t) : Application(t) { ViewsCreate(); }
    std::unique_ptr<MenuBar> MenuBarCreate(const Rect& extent) override {
        return std::make_unique<MenuBar>(
            Rect(0, 0, extent.b.x, 1),
            std::vector<MenuItem>{
                MenuItem::Submenu("~E~dit", {MenuItem::Entry("~S~ong Entry      F2", 202)})});
    }
};

TEST(ButtonMenuTest, AltLetterGoesToTheWindowBeforeTheMenu) {
    Button::pressShowMs = 0;
    uitest::UiHarness h(uitest::UiHarness::NoApp{});
    h.app = std::make_unique<MenuApp>(h.terminal);
    auto* dialog =
        h.Desktop().Insert(std::make_unique<RecordingDialog>(Rect(0, 2, 60, 14), "Song Found"));
    dialog->Insert(std::make_unique<InputLine>(Rect(2, 2, 22, 3), 20));
    auto* edit = dialog->Insert(std::make_unique<Button>(Rect(14, 8, 24, 10), "~E~dit", 301));
    h.Key(keys::Alt('e'));
    h.Pump();
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{301});

    // Without a control of that letter the menu opens.
    dialog->Destroy(edit);
    bool menuShown = false;
    h.Key(keys::Alt('e'));
    h.Step([&] { menuShown = h.Shows("Song Entry      F2"); });
    h.Key(keys::esc);  // closes the menu; the dialog sees no Esc
    h.Pump();
    EXPECT_TRUE(menuShown);
    EXPECT_EQ(dialog->commands, std::vector<uint16_t>{301});
}

TEST(ButtonMonochromeTest, FocusedButtonIsMarkedWithoutColours) {
    Button::pressShowMs = 0;
    uitest::UiHarness h(80, 25, 2);
    auto* dialog = h.Desktop().Insert(std::make_unique<Dialog>(Rect(0, 2, 40, 10), "Mono"));
    auto* ok = dialog->Insert(std::make_unique<Button>(Rect(2, 2, 12, 4), "O~K~", cmOk));
    dialog->Insert(std::make_unique<Button>(Rect(14, 2, 24, 4), "~N~o", cmNo, buttonDefault));
    ok->Focus();
    h.Pump();
    EXPECT_EQ(h.Row(5, 2, 10), " \xAF  OK  \xAE\xDC");
    EXPECT_EQ(h.Row(5, 14, 10), "    No   \xDC");
}

}  // namespace
}  // namespace ui::testing
