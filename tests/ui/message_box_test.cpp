/*
 * Runs message boxes against a scripted terminal and checks their layout, drawn text and returned
 * command. The run call returns only once the box is answered, so each test queues its input
 * beforehand. A queued step copies the screen while the box is still up, and the strings are
 * compared after it has closed. Layout cases are parameterised by message kind; the other tests
 * cover answers, the mouse, explicit bounds and uncentred text.
 */
#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/message_box.h"

namespace ui::testing {
namespace {

class MessageBoxTest : public ControlTest {
  protected:
    // Run a box; `rows` receives screen rows 8 to 16 while it is shown.
    uint16_t Show(std::string_view text, MessageKind kind, std::vector<uint16_t> answer,
                  std::vector<std::string>* rows = nullptr) {
        // Queued ahead of the answer keys, so the screen is copied before one of them closes the
        // box. All 25 rows are pushed, which makes an index into an empty `rows` equal to the
        // screen row.
        term.StepPush([&, rows] {
            if (rows)
                for (int y = 0; y < 25; ++y) rows->push_back(Row(y));
        });
        for (uint16_t k : answer) Key(k);
        return MessageBoxRun(text, kind);
    }
};

struct LayoutCase {
    const char* name;
    MessageKind kind;
    const char* title;
    // Each title is compared from its column for its full length, so it includes the padding and
    // the last cell of the 10-wide button.
    std::vector<std::pair<int, std::string>> buttons;  // screen column, title
};

// Inherits the fixture's Show and adds the parameter, so each kind runs as a test of its own.
class MessageBoxLayoutTest : public MessageBoxTest,
                             public ::testing::WithParamInterface<LayoutCase> {};

// 40 by 9 centred on the 80 by 23 desktop: screen rows 8 to 16, columns 20 to 59.
TEST_P(MessageBoxLayoutTest, CentredBoxWithCentredLines) {
    const LayoutCase& c = GetParam();
    std::vector<std::string> rows;
    Show("Incomplete Entry\n\nPlease Enter All Information", c.kind, {keys::esc}, &rows);
    // An assertion that stops the test, because the lines below index rows directly.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[8].substr(20, 1), "\xC9") << c.name;
    EXPECT_EQ(rows[16].substr(59, 1), "\xBC") << c.name;
    const std::string title = std::string(" ") + c.title + " ";
    EXPECT_NE(rows[8].find(title), std::string::npos) << c.name << "\n" << rows[8];
    // Text from (3, 2) to (38, 6) of the box, each line centred in its 35 columns.
    EXPECT_EQ(rows[10].substr(23, 35),
              std::string(9, ' ') + "Incomplete Entry" + std::string(10, ' '));
    EXPECT_EQ(rows[11].substr(23, 35), std::string(35, ' '));
    EXPECT_EQ(rows[12].substr(23, 35), "   Please Enter All Information    ");
    for (const auto& [column, text] : c.buttons)
        EXPECT_EQ(rows[14].substr(column, text.size()), text) << c.name;
}

// One button starts at 20 + (40 - 10) / 2 = 35. Two take 10 + 2 + 10 = 22 columns, so they start
// at 20 + 9 = 29 and 29 + 12 = 41.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxLayoutTest,
    ::testing::Values(
        // Buttons 10 by 2 on rows 6 and 7 of the box, side by side two apart,
        // centred as a group.
        LayoutCase{"information", MessageKind::information, "Information", {{35, "    OK   \xDC"}}},
        LayoutCase{"error", MessageKind::error, "Error", {{35, "    OK   \xDC"}}},
        LayoutCase{"confirmation",
                   MessageKind::confirmation,
                   "Confirm",
                   {{29, "   Yes   \xDC"}, {41, "    No   \xDC"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MessageBoxTest, ResultIsTheButtonPressed) {
    struct Case {
        const char* name;
        MessageKind kind;
        std::vector<uint16_t> keys;
        uint16_t result;
    };
    // Esc gives cmCancel even for kinds that show no such button, and for a confirmation it is
    // distinct from cmNo. Enter answers Yes there because that button starts with the focus.
    const Case cases[] = {
        {"okByEnter", MessageKind::information, {keys::enter}, cmOk},
        {"okByLetter", MessageKind::error, {'k'}, cmOk},
        {"escCancels", MessageKind::information, {keys::esc}, cmCancel},
        {"yesHasTheFocus", MessageKind::confirmation, {keys::enter}, cmYes},
        {"altN", MessageKind::confirmation, {keys::Alt('n')}, cmNo},
        {"plainN", MessageKind::confirmation, {'n'}, cmNo},
        {"tabToNo", MessageKind::confirmation, {keys::tab, keys::space}, cmNo},
        {"confirmEsc", MessageKind::confirmation, {keys::esc}, cmCancel},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show("Remove this record?", c.kind, c.keys), c.result) << c.name;
        // A key left in the script would be read by the next case's box.
        EXPECT_TRUE(term.ScriptEmpty()) << c.name;
        // The box is gone from the desktop.
        Pump();
        EXPECT_FALSE(term.TextFind("Remove this record?")) << c.name;
    }
}

TEST_F(MessageBoxTest, ClickOnNo) {
    // The No button covers columns 41 to 50 and its title is on screen row 14.
    term.ClickPush(44, 14);
    EXPECT_EQ(MessageBoxRun("Delete this album information?", MessageKind::confirmation), cmNo);
}

TEST_F(MessageBoxTest, GivenBoundsAndLinesNotCentred) {
    // The File Information box: 49 by 11 at (16, 6) of the desktop.
    std::vector<std::string> rows;
    term.StepPush([&] {
        for (int y = 0; y < 25; ++y) rows.push_back(Row(y));
    });
    Key(keys::enter);
    // Bounds are relative to the desktop, which starts at screen row 1, so the box covers screen
    // rows 7 to 17 and columns 16 to 64.
    EXPECT_EQ(MessageBoxRunAt(Rect(16, 6, 65, 17),
                              "Current number of records in files:\n\n Song Database: 120\nAlbum "
                              "Database: 56",
                              MessageKind::information),
              cmOk);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[7].substr(16, 1), "\xC9");
    EXPECT_EQ(rows[17].substr(64, 1), "\xBC");
    // The text fills (3, 2) to (46, 8): 43 columns.
    EXPECT_EQ(rows[9].substr(19, 43), "    Current number of records in files:    ");
    EXPECT_EQ(rows[11].substr(19, 43), "             Song Database: 120            ");
    EXPECT_EQ(rows[12].substr(19, 43), "             Album Database: 56            ");
    // OK centred on row 8 of the box.
    EXPECT_EQ(rows[15].substr(35, 10), "    OK   \xDC");

    // Rows are appended, so without this the second copy would start at index 25.
    rows.clear();
    term.StepPush([&] {
        for (int y = 0; y < 25; ++y) rows.push_back(Row(y));
    });
    Key(keys::enter);
    // The last argument turns centring off: the text starts at the left edge of its area, column
    // 23, where centring would put 6 spaces first.
    MessageBoxRun("Error Opening Help File", MessageKind::error, false);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[10].substr(23, 24), "Error Opening Help File ");
}

}  // namespace
}  // namespace ui::testing
