// Only left-button presses reach the views.
#include <gtest/gtest.h>

#include "app/app_commands.h"
#include "platform/terminal/key_codes.h"
#include "tests/app/support/app_fixture.h"

using apptest::AppFixture;

// Clicks are queued on a menu title and on a dialog button, with checks between them that nothing
// has reacted. A final left click on the same button shows that the position was right.
class MouseTest : public AppFixture {};

TEST_F(MouseTest, RightAndMiddleClicksOnAMenuOrAButtonDoNothing) {
    ConfigWrite();
    TablesCreate();
    // "Program" on the menu bar, and the About box's OK button.
    const int menuCol = 3, menuRow = 1;
    int okCol = -1, okRow = -1;
    terminal.ClickPush(menuCol, menuRow, ui::mouseRight);
    // A right press that arrives with the left button also in the button state must not pass for a
    // left press.
    terminal.MousePush(platform::MouseAction::press, menuCol, menuRow,
                       ui::mouseLeft | ui::mouseRight, ui::mouseRight);
    terminal.MousePush(platform::MouseAction::release, menuCol, menuRow, 0,
                       ui::mouseLeft | ui::mouseRight);
    terminal.ClickPush(menuCol, menuRow, ui::mouseMiddle);
    Step([&] {
        EXPECT_EQ(Row(menuRow).substr(2, 7), "Program");
        EXPECT_FALSE(Shows("About Cadenzo")) << "no menu opened:\n" << Screen();
    });
    MenuChoose(cmAbout);
    Step([&] {
        ASSERT_TRUE(terminal.TextFind("OK", &okCol, &okRow)) << Screen();
        // The button's place is known only once the box is drawn, so the rest of the script is
        // queued from inside the running step.
        terminal.ClickPush(okCol, okRow, ui::mouseRight);
        terminal.StepPush([&] {
            EXPECT_TRUE(Shows("Cadenzo v2.0")) << "the About box is still open";
            terminal.ClickPush(okCol, okRow, ui::mouseLeft);
            terminal.StepPush([&] {
                EXPECT_FALSE(Shows("Cadenzo v2.0")) << "a left click presses the button";
                terminal.KeyPush(keys::F(10));
            });
        });
    });
    AppRun();
}
