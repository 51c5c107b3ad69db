#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/cluster.h"
#include "ui/input_line.h"

namespace ui::testing {
namespace {

// The media boxes of the album windows, one per row, and the output device
// radio buttons, in a dialog at (0, 0): screen origin (0, 1).
class ClusterTest : public ControlTest {
  protected:
    void SetUp() override {
        ControlTest::SetUp();
        dialog = DialogOpen(Rect(0, 0, 70, 14));
        line = dialog->Insert(std::make_unique<InputLine>(Rect(2, 2, 20, 3), 10));
        media = dialog->Insert(std::make_unique<CheckBoxes>(
            Rect(49, 2, 66, 8),
            std::vector<std::string>{"CD", "LP", "Cassette", "45", "EP", "DAT"}));
        device = dialog->Insert(std::make_unique<RadioButtons>(
            Rect(2, 6, 17, 9), std::vector<std::string>{"~S~creen", "~P~rinter", "~F~ile"}));
        Pump();
    }
    RecordingDialog* dialog = nullptr;
    InputLine* line = nullptr;
    CheckBoxes* media = nullptr;
    RadioButtons* device = nullptr;
};

TEST_F(ClusterTest, CheckBoxesDrawOnePerRow) {
    media->value = 0b000101;
    media->DrawView();
    Pump();
    const char* rows[] = {" [X] CD", " [ ] LP", " [X] Cassette", " [ ] 45", " [ ] EP", " [ ] DAT"};
    for (int i = 0; i < 6; ++i) {
        std::string text = rows[i];
        EXPECT_EQ(Row(3 + i, 49, static_cast<int>(text.size())), text) << "row " << i;
    }
}

TEST_F(ClusterTest, ArrowsMoveAndSpaceToggles) {
    media->Focus();
    struct Step {
        uint16_t key;
        int current;
        uint16_t value;
    };
    const Step steps[] = {
        {keys::space, 0, 0b000001}, {keys::down, 1, 0b000001},  {keys::space, 1, 0b000011},
        {keys::up, 0, 0b000011},    {keys::up, 5, 0b000011},    {keys::space, 5, 0b100011},
        {keys::down, 0, 0b100011},  {keys::space, 0, 0b100010},
    };
    for (const Step& s : steps) {
        Key(s.key);
        Pump();
        EXPECT_EQ(media->Current(), s.current) << "key " << s.key;
        EXPECT_EQ(media->value, s.value) << "key " << s.key;
    }
    // The cursor sits inside the brackets of the current item.
    EXPECT_EQ(term.CursorColumn(), 49 + 2);
    EXPECT_EQ(term.CursorRow(), 3);
}

TEST_F(ClusterTest, RadioButtonsFollowTheCursor) {
    device->Focus();
    Key(keys::down);
    Key(keys::down);
    Pump();
    EXPECT_EQ(device->value, 2);
    Key(keys::down);  // wraps to the first
    Pump();
    EXPECT_EQ(device->value, 0);
    EXPECT_EQ(Row(7, 2, 13), " (\x07) Screen  ");
    EXPECT_EQ(Row(8, 2, 13), " ( ) Printer ");
}

TEST_F(ClusterTest, ShortcutLetters) {
    // Alt+letter reaches the cluster from the input line and focuses it.
    Key(keys::Alt('f'));
    Pump();
    EXPECT_EQ(device->value, 2);
    EXPECT_TRUE(device->Focused());
    // A plain letter types into a focused line instead.
    line->Focus();
    Type("p");
    Pump();
    EXPECT_EQ(device->value, 2);
    EXPECT_EQ(line->Text(), "p");
    // With the focus on the cluster the plain letter chooses.
    device->Focus();
    Type("p");
    Pump();
    EXPECT_EQ(device->value, 1);
}

TEST_F(ClusterTest, ClickTogglesTheItemUnderTheMouse) {
    term.ClickPush(52, 5);  // "Cassette", row 2 of the boxes
    Pump();
    EXPECT_TRUE(media->Focused());
    EXPECT_EQ(media->Current(), 2);
    EXPECT_EQ(media->value, 0b000100);
    term.ClickPush(60, 5);  // on its text
    Pump();
    EXPECT_EQ(media->value, 0);
    // Pressed on one item and released on another: nothing changes.
    term.DragPush(52, 3, 52, 4);
    Pump();
    EXPECT_EQ(media->value, 0);
    // A click beside the items, inside the cluster, on no item.
    term.ClickPush(64, 8);
    Pump();
    EXPECT_EQ(media->value, 0);
}

TEST_F(ClusterTest, ItemsInColumns) {
    auto* wide = dialog->Insert(std::make_unique<CheckBoxes>(
        Rect(2, 10, 40, 12), std::vector<std::string>{"one", "two", "three"}));
    Pump();
    // Two rows: "three" opens a second column after the widest of the first.
    EXPECT_EQ(Row(11, 2, 19), " [ ] one  [ ] three");
    EXPECT_EQ(Row(12, 2, 9), " [ ] two ");
    EXPECT_EQ(wide->ItemAt({12, 0}), 2);
    EXPECT_EQ(wide->ItemAt({12, 1}), -1);
    wide->Focus();
    Key(keys::right);
    Pump();
    EXPECT_EQ(wide->Current(), 2);
}

TEST_F(ClusterTest, DisabledItemIsSkippedAndNotPressed) {
    media->ItemEnable(1, false);
    media->Focus();
    Key(keys::down);
    Key(keys::space);
    Pump();
    EXPECT_EQ(media->Current(), 2);
    EXPECT_EQ(media->value, 0b100);
    term.ClickPush(52, 4);  // "LP"
    Pump();
    EXPECT_EQ(media->value, 0b100);
}

}  // namespace
}  // namespace ui::testing
