#include "ui/color_dialog.h"

#include <gtest/gtest.h>

#include "tests/ui/support/ui_harness.h"

namespace ui {
namespace {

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
        EXPECT_EQ(menus[i].entry, 2 + i);
    }
    const std::vector<ColorItem> dialog = DialogColorItems();
    ASSERT_EQ(dialog.size(), 29u);
    EXPECT_EQ(dialog.front().name, "Frame/background");
    EXPECT_EQ(dialog.front().entry, 33);
    EXPECT_EQ(dialog.back().name, "Information pane");
    EXPECT_EQ(dialog.back().entry, 61);
    for (size_t i = 0; i < dialog.size(); ++i) {
        EXPECT_EQ(dialog[i].entry, 33 + i);
        EXPECT_FALSE(dialog[i].name.empty());
    }
}

class ColorDialogTest : public ::testing::Test {
  protected:
    uitest::UiHarness ui;
    AppPalette palette = StandardPalette(PaletteMode::colour);
};

// Menus, "Disabled" (entry 3): foreground one up, background one down.
void EditDisabledMenuColour(uitest::UiHarness& ui) {
    ui.Key(keys::down).Key(keys::tab).Key(keys::down);
    ui.Key(keys::tab).Key(keys::right).Key(keys::tab).Key(keys::left);
}

TEST_F(ColorDialogTest, EditsACopyAndHandsItBackOnOk) {
    const AppPalette before = palette;
    const uint8_t old = palette[2];
    const int fg = std::min(15, (old & 0x0F) + 1);
    const int bg = std::max(0, ((old >> 4) & 7) - 1);
    const uint8_t expected = static_cast<uint8_t>(bg << 4 | fg);
    bool sampleShown = false;
    EditDisabledMenuColour(ui);
    ui.Step([&] {
        // The copy is edited while the dialog runs; the palette in use is not.
        sampleShown = ui.Shows("Text Text");
        EXPECT_EQ(palette, before);
    });
    ui.Key(keys::enter);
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
    ui.Key(keys::down).Key(keys::down).Pump();  // Entry Screens
    ASSERT_EQ(d->ItemList()->Range(), 29);
    ui.Key(keys::tab).Key(keys::ctrlPageDown).Pump();  // Information pane
    EXPECT_EQ(d->EntrySelected(), 61);
    EXPECT_EQ(d->Display()->Attr(), palette[60]);
    int col, row;
    ASSERT_TRUE(ui.terminal.TextFind("Text Text", &col, &row));
    EXPECT_EQ(ui.Attr(col, row), palette[60]);
    // A click on the last background colour recolours the sample at once.
    const Point bg = d->BackgroundSelector()->ToGlobal({0, 0});
    ui.Click(bg.x + 10, bg.y + 1).Pump();
    EXPECT_EQ(d->BackgroundSelector()->Color(), 7);
    EXPECT_EQ(ui.Attr(col, row), static_cast<uint8_t>(0x70 | (palette[60] & 0x0F)));
}

TEST_F(ColorDialogTest, MonochromeScreensOfferTheMonochromeChoices) {
    palette = StandardPalette(PaletteMode::monochrome);
    palette[0] = 0x07;
    ColorDialog* d = ui.Desktop().Insert(std::make_unique<ColorDialog>(Groups(), true));
    d->DataSet(palette);
    ui.Pump();
    EXPECT_EQ(d->ForegroundSelector(), nullptr);
    ASSERT_NE(d->Mono(), nullptr);
    EXPECT_TRUE(ui.Shows("Underline"));
    ui.Key(keys::tab).Key(keys::tab).Key(keys::down).Pump();  // the choices, then Highlight
    std::array<uint8_t, appPaletteSize> out{};
    d->DataGet(out);
    EXPECT_EQ(out[0], 0x0F);
}

}  // namespace
}  // namespace ui
