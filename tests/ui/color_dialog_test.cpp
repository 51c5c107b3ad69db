/*
 * Tests the editing of palette colours, from the lists that name the entries to the dialog that
 * changes them. The list tests tie names to entry numbers, and one paints a real dialog to see
 * that an entry colours the part it is named after. The dialog tests drive the editor either as a
 * modal call, with the keys queued beforehand, or as a view on the desktop that can be inspected
 * between pumps. Entry numbers start at 1 and palette arrays at 0, so entry n is read at index n -
 * 1 throughout.
 */
#include "ui/color_dialog.h"

#include <gtest/gtest.h>

#include "tests/ui/support/ui_harness.h"
#include "ui/file_dialog.h"
#include "ui/input_line.h"
#include "ui/static_text.h"

namespace ui {
namespace {

// The order matters: the key scripts below reach a group by counting Down presses from "Desktop",
// one for "Menus" and two for "Entry Screens".
std::vector<ColorGroup> Groups() {
    return {{"Desktop", DesktopColorItems()},
            {"Menus", MenuColorItems()},
            {"Entry Screens", DialogColorItems()}};
}

TEST(ColorItemsTest, ListsCoverTheirPaletteEntries) {
    EXPECT_EQ(DesktopColorItems().size(), 1u);
    EXPECT_EQ(DesktopColorItems()[0].name, "Color");
    EXPECT_EQ(DesktopColorItems()[0].entry, 1);
    const std::vector<ColorItem> menus = MenuColorItems();
    ASSERT_EQ(menus.size(), 6u);
    const char* menuNames[] = {"Normal",   "Disabled",          "Shortcut",
                               "Selected", "Selected disabled", "Shortcut selected"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(menus[i].name, menuNames[i]);
        // Menu entries run on from the single desktop entry: 2 for "Normal" up to 7 for "Shortcut
        // selected".
        EXPECT_EQ(menus[i].entry, 2 + i);
    }
    const std::vector<ColorItem> dialog = DialogColorItems();
    ASSERT_EQ(dialog.size(), 29u);
    EXPECT_EQ(dialog.front().name, "Frame/background");
    EXPECT_EQ(dialog.front().entry, 33);
    EXPECT_EQ(dialog.back().name, "Information pane");
    EXPECT_EQ(dialog.back().entry, 61);
    for (size_t i = 0; i < dialog.size(); ++i) {
        // Entries are consecutive, so the last of the 29 items is 33 + 28 = 61.
        EXPECT_EQ(dialog[i].entry, 33 + i);
        EXPECT_FALSE(dialog[i].name.empty());
    }
}

// Each of the 29 items names one role of a dialog's palette; the gray
// dialogs' roles 1 to 32 are application entries 32 to 63.
TEST(ColorItemsTest, DialogItemsFollowTheRolesOfTheGrayDialogs) {
    namespace D = DialogColour;
    // The rows stand in the order of DialogColorItems(), since the loop below pairs them by index.
    const struct {
        const char* name;
        uint8_t role;
    } roles[] = {{"Frame/background", D::frameActive},
                 {"Frame icons", D::frameIcons},
                 {"Scroll bar page", D::scrollBarPage},
                 {"Scroll bar arrows", D::scrollBarIcons},
                 {"Static text", D::staticText},
                 {"Label", D::labelNormal},
                 {"Label selected", D::labelSelected},
                 {"Label shortcut", D::labelShortcut},
                 {"Button", D::buttonNormal},
                 {"Default button", D::buttonDefault},
                 {"Selected button", D::buttonSelected},
                 {"Disabled button", D::buttonDisabled},
                 {"Button shortcut", D::buttonShortcut},
                 {"Button shadow", D::buttonShadow},
                 {"Check/radio box", D::clusterNormal},
                 {"Check/radio selected", D::clusterSelected},
                 {"Check/radio shortcut", D::clusterShortcut},
                 {"Input line", D::inputNormal},
                 {"Input selected text", D::inputSelected},
                 {"Input arrows", D::inputArrows},
                 {"History button", D::historyButton},
                 {"History button sides", D::historySides},
                 {"History list page", D::historyBarPage},
                 {"History list arrows", D::historyBarIcons},
                 {"List", D::listNormal},
                 {"List cursor", D::listFocused},
                 {"List selected item", D::listSelected},
                 {"List divider", D::listDivider},
                 {"Information pane", D::infoPane}};
    const std::vector<ColorItem> items = DialogColorItems();
    ASSERT_EQ(items.size(), std::size(roles));
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].name, roles[i].name) << i;
        // Role 1 is entry 32, hence the offset of 31; "Frame/background" at entry 33 is therefore
        // role 2.
        EXPECT_EQ(items[i].entry, 31 + roles[i].role) << roles[i].name;
    }
}

// Changing an item's entry recolours the part of a gray dialog it names, and
// nothing else there.
TEST(ColorItemsTest, AnItemsEntryColoursWhatItNames) {
    uitest::UiHarness ui;
    auto box = std::make_unique<Dialog>(Rect(0, 0, 40, 12), "Box");
    box->Insert(std::make_unique<StaticText>(Rect(2, 2, 20, 3), "Static"));
    auto* line = box->Insert(std::make_unique<InputLine>(Rect(2, 4, 20, 5), 20));
    auto* pane = box->Insert(std::make_unique<FileInfoPane>(Rect(2, 6, 38, 8)));
    // A second input line is selected so that the focus stays off the one whose colour is sampled.
    box->Insert(std::make_unique<InputLine>(Rect(2, 9, 20, 10), 20))->Select();
    // The desktop takes ownership here, but the controls themselves do not move, so line and pane
    // remain valid.
    Dialog* shown = ui.Desktop().Insert(std::move(box));
    ui.Pump();
    const struct {
        const char* name;
        Point at;  // a cell drawn in that colour, inside the dialog
    } cases[] = {{"Frame/background", {0, 0}},
                 {"Static text", {3, 2}},
                 {"Input line", line->Bounds().a + Point{1, 0}},
                 {"Information pane", pane->Bounds().a + Point{1, 1}}};
    // A copy, not a reference: the loop overwrites the palette in use and restores it from here.
    const AppPalette standard = ui.app->PaletteInUse();
    const std::vector<ColorItem> items = DialogColorItems();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = std::find_if(items.begin(), items.end(),
                                 [&](const ColorItem& i) { return i.name == c.name; });
        ASSERT_NE(item, items.end());
        // Starting each pass from the standard colours leaves one altered entry at a time;
        // otherwise the previous case's 0x5D would still show and fail the check of the other
        // cells.
        ui.app->PaletteInUse() = standard;
        // 0x5D serves as a marker, so the check below needs the other sampled cells to have a
        // different standard colour.
        ui.app->PaletteInUse()[item->entry - 1] = 0x5D;
        ui.app->RepaintAll();
        ui.Pump();
        const Point cell = shown->ToGlobal(c.at);
        EXPECT_EQ(ui.Attr(cell.x, cell.y), 0x5D);
        for (const auto& other : cases) {
            if (&other == &c) continue;
            const Point o = shown->ToGlobal(other.at);
            EXPECT_NE(ui.Attr(o.x, o.y), 0x5D) << "also at " << other.name;
        }
    }
}

class ColorDialogTest : public ::testing::Test {
  protected:
    uitest::UiHarness ui;
    AppPalette palette = StandardPalette(PaletteMode::colour);
};

// Menus, "Disabled" (entry 3): foreground one up, background one down.
void EditDisabledMenuColour(uitest::UiHarness& ui) {
    // Down goes from "Desktop" to "Menus", Tab enters the item list and Down goes from "Normal" to
    // "Disabled". The next two Tabs reach the foreground and then the background selector, where
    // Right adds one and Left takes one away.
    ui.Key(keys::down).Key(keys::tab).Key(keys::down);
    ui.Key(keys::tab).Key(keys::right).Key(keys::tab).Key(keys::left);
}

TEST_F(ColorDialogTest, EditsACopyAndHandsItBackOnOk) {
    const AppPalette before = palette;
    const uint8_t old = palette[2];
    // Foreground is the low four bits and background the three bits above them. Both stop at their
    // limits: 0x70 would become 0x61, while a foreground of 15 or a background of 0 stays put.
    const int fg = std::min(15, (old & 0x0F) + 1);
    const int bg = std::max(0, ((old >> 4) & 7) - 1);
    const uint8_t expected = static_cast<uint8_t>(bg << 4 | fg);
    bool sampleShown = false;
    EditDisabledMenuColour(ui);
    // The step is queued between the edits and Enter, so it runs while the dialog is still open
    // with the changed colour.
    ui.Step([&] {
        // The copy is edited while the dialog runs; the palette in use is not.
        sampleShown = ui.Shows("Text Text");
        EXPECT_EQ(palette, before);
    });
    ui.Key(keys::enter);
    // The call returns when the dialog closes, so the keys that close it must already be queued.
    EXPECT_TRUE(PaletteEdit(ui.Desktop(), palette, Groups(), false));
    EXPECT_TRUE(sampleShown);
    EXPECT_EQ(palette[2], expected);
    for (int i = 0; i < appPaletteSize; ++i) {
        if (i != 2) {
            EXPECT_EQ(palette[i], before[i]) << "entry " << i + 1;
        }
    }
}

TEST_F(ColorDialogTest, CancelLeavesThePaletteAsItWas) {
    const AppPalette before = palette;
    EditDisabledMenuColour(ui);
    ui.Key(keys::esc);
    // The same edits as in the OK test are made first, so an unchanged palette shows that they
    // were dropped, not that nothing was edited.
    EXPECT_FALSE(PaletteEdit(ui.Desktop(), palette, Groups(), false));
    EXPECT_EQ(palette, before);
}

TEST_F(ColorDialogTest, SelectorsFollowTheItemAndTheSampleShowsTheColour) {
    ColorDialog* d = ui.Desktop().Insert(std::make_unique<ColorDialog>(Groups(), false));
    d->DataSet(palette);
    ui.Pump();
    EXPECT_EQ(d->EntrySelected(), 1);
    EXPECT_EQ(d->ForegroundSelector()->Color(), palette[0] & 0x0F);
    EXPECT_EQ(d->BackgroundSelector()->Color(), (palette[0] >> 4) & 7);
    // Moving through the groups refills the item list, which the range of 29 confirms before an
    // item is chosen.
    ui.Key(keys::down).Key(keys::down).Pump();  // Entry Screens
    ASSERT_EQ(d->ItemList()->Range(), 29);
    ui.Key(keys::tab).Key(keys::ctrlPageDown).Pump();  // Information pane
    EXPECT_EQ(d->EntrySelected(), 61);
    EXPECT_EQ(d->Display()->Attr(), palette[60]);
    int col, row;
    // The position found here is used again after the click, as the sample changes its colour but
    // not its place.
    ASSERT_TRUE(ui.terminal.TextFind("Text Text", &col, &row));
    EXPECT_EQ(ui.Attr(col, row), palette[60]);
    // A click on the last background colour recolours the sample at once.
    const Point bg = d->BackgroundSelector()->ToGlobal({0, 0});
    ui.Click(bg.x + 10, bg.y + 1).Pump();
    EXPECT_EQ(d->BackgroundSelector()->Color(), 7);
    // The background becomes 7 and the foreground stays: 0x1E, for example, would turn into 0x7E.
    EXPECT_EQ(ui.Attr(col, row), static_cast<uint8_t>(0x70 | (palette[60] & 0x0F)));
}

TEST_F(ColorDialogTest, MonochromeScreensOfferTheMonochromeChoices) {
    palette = StandardPalette(PaletteMode::monochrome);
    // A known starting value for entry 1, the item selected at first, so that the result does not
    // depend on the standard monochrome palette.
    palette[0] = 0x07;
    ColorDialog* d = ui.Desktop().Insert(std::make_unique<ColorDialog>(Groups(), true));
    d->DataSet(palette);
    ui.Pump();
    // The monochrome dialog has no foreground selector; the list of choices returned by Mono() is
    // used instead.
    EXPECT_EQ(d->ForegroundSelector(), nullptr);
    ASSERT_NE(d->Mono(), nullptr);
    EXPECT_TRUE(ui.Shows("Underline"));
    ui.Key(keys::tab).Key(keys::tab).Key(keys::down).Pump();  // the choices, then Highlight
    // Zeroed first, so the expected 0x0F can come from DataGet alone.
    std::array<uint8_t, appPaletteSize> out{};
    d->DataGet(out);
    EXPECT_EQ(out[0], 0x0F);
}

}  // namespace
}  // namespace ui
