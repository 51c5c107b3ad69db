// The headless terminal's script and screen, as the framework's tests use them.
#include "platform/terminal/headless_terminal.h"

#include <gtest/gtest.h>

#include "platform/terminal/key_codes.h"

using namespace platform;

namespace {

TEST(HeadlessTerminal, ScriptRunsInOrderWithStepsAndEndsLoudly) {
    HeadlessTerminal t(80, 25);
    std::vector<int> order;
    t.KeyPush(keys::enter);
    t.StepPush([&] { order.push_back(1); });
    t.ClickPush(3, 4);
    t.StepPush([&] { order.push_back(2); });
    EXPECT_EQ(t.InputWait(-1).key, keys::enter);
    const TerminalInput press = t.InputWait(-1);
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(press.kind, InputKind::mouse);
    EXPECT_EQ(press.action, MouseAction::press);
    EXPECT_EQ(press.x, 3);
    const TerminalInput release = t.InputWait(-1);
    EXPECT_EQ(release.action, MouseAction::release);
    EXPECT_EQ(release.timeMs - press.timeMs, 50u);
    EXPECT_EQ(t.InputWait(-1).kind, InputKind::none);  // the last step ran
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_THROW(t.InputWait(-1), HeadlessScriptEnded);
}

TEST(HeadlessTerminal, CellsRowsAndSizeRequests) {
    HeadlessTerminal t(10, 3);
    const Cell run[] = {{'a', 0x1F}, {'b', 0x70}, {'c', 0x07}};
    t.CellsWrite(8, 1, run);  // the third cell falls off the edge
    EXPECT_EQ(t.RowText(1), "        ab");
    EXPECT_EQ(t.AttrAt(9, 1), 0x70);
    EXPECT_EQ(t.CellsWritten(), 2u);
    EXPECT_TRUE(t.TextFind("ab"));
    t.KeyPush('x');
    ASSERT_TRUE(t.SizeRequest(20, 5));  // answered before the rest of the script
    EXPECT_EQ(t.InputWait(-1).kind, InputKind::resize);
    EXPECT_EQ(t.Columns(), 20);
    EXPECT_EQ(t.RowText(1).substr(8, 2), "ab");  // kept where it was
    EXPECT_EQ(t.InputWait(-1).key, 'x');
    t.SizeRequestsAllow(false);
    EXPECT_FALSE(t.SizeRequest(80, 50));
    EXPECT_EQ(t.SizeRequests().size(), 2u);
}

}  // namespace
