// The application palettes and the mapping of colour indexes through the
// palettes of a view's owners.
#include <gtest/gtest.h>

#include "tests/ui/support/ui_harness.h"
#include "ui/button.h"
#include "ui/dialog.h"
#include "ui/frame.h"
#include "ui/input_line.h"
#include "ui/static_text.h"
#include "ui/window.h"

using namespace ui;

namespace {

TEST(Palette, FixedEntriesOfTheThreeModes) {
    struct Case {
        PaletteMode mode;
        uint8_t entry13;
        std::array<uint8_t, 8> help;
    } cases[] = {
        {PaletteMode::colour, 0x1E, {0x37, 0x3F, 0x3A, 0x13, 0x13, 0x30, 0x3E, 0x1E}},
        {PaletteMode::blackWhite, 0x07, {0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x0F, 0x70}},
        {PaletteMode::monochrome, 0x07, {0x07, 0x0F, 0x07, 0x70, 0x70, 0x07, 0x0F, 0x70}},
    };
    for (const Case& c : cases) {
        const AppPalette& p = StandardPalette(c.mode);
        EXPECT_EQ(p[13 - 1], c.entry13);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(p[128 - 1 + i], c.help[i]) << 128 + i;
        // Every role has a visible attribute (foreground differs from background),
        // the reserved entries 63, 95 and 127 aside.
        for (int e = 1; e <= 127; ++e) {
            if (e == 63 || e == 95 || e == 127) continue;
            EXPECT_NE(p[e - 1] & 0x0F, (p[e - 1] >> 4) & 0x0F) << "entry " << e;
        }
    }
}

TEST(Palette, ScreenModeChoosesThePaletteInUse) {
    struct Case {
        int colours;
        uint16_t mode;
        PaletteMode palette;
    } cases[] = {
        {16, 3, PaletteMode::colour}, {8, 3, PaletteMode::colour}, {0, 7, PaletteMode::monochrome}};
    for (const Case& c : cases) {
        platform::HeadlessTerminal t(80, 25, c.colours);
        Application app(t);
        EXPECT_EQ(app.ScreenMode(), c.mode);
        EXPECT_EQ(app.PaletteInUse(), StandardPalette(c.palette));
    }
    platform::HeadlessTerminal t;
    Application app(t);
    app.PaletteInUse()[0] = 0x4E;              // a palette loaded from settings
    app.ScreenModeSet(3 | screenModeFont8x8);  // the row count changes: the palette stays
    EXPECT_EQ(app.PaletteInUse()[0], 0x4E);
    app.ScreenModeSet(2);
    EXPECT_EQ(app.PaletteInUse(), StandardPalette(PaletteMode::blackWhite));
}

// A gray-dialog-like group: its 32 entries map to application entries 32 to
// 63, as a dialog does; a control inside uses the dialog's indexes.
struct GrayPanel : Group {
    GrayPanel() : Group(Rect(0, 0, 20, 6)) {
        for (int i = 0; i < 32; ++i) map[i] = static_cast<uint8_t>(32 + i);
    }
    PaletteSpan PaletteGet() const override { return map; }
    std::array<uint8_t, 32> map{};
};

// A control with its own two-entry palette into its owner's.
struct TwoColour : View {
    TwoColour() : View(Rect(1, 1, 5, 2)) {}
    PaletteSpan PaletteGet() const override { return map; }
    static constexpr uint8_t map[2] = {DialogColour::buttonNormal, DialogColour::inputNormal};
};

TEST(Palette, ControlColoursMapThroughEveryOwnerToTheApplication) {
    uitest::UiHarness h;
    auto panel = std::make_unique<GrayPanel>();
    auto* control = panel->Insert(std::make_unique<TwoColour>());
    h.Desktop().Insert(std::move(panel));
    EXPECT_EQ(control->ColourMap(1), 0x20);  // button normal of the gray dialog (entry 41)
    EXPECT_EQ(control->ColourMap(2), 0x1F);  // input normal (entry 50)
    EXPECT_EQ(control->ColourMap(3), errorAttribute);  // beyond its palette
    h.app->PaletteInUse()[41 - 1] = 0x4F;              // the user's colours take effect at once
    EXPECT_EQ(control->ColourMap(1), 0x4F);
    // Drawn: the cells carry the mapped attribute.
    h.app->PaletteInUse()[41 - 1] = 0x20;
    h.Draw();
    EXPECT_EQ(h.Attr(1, 2), 0x20);  // panel at screen row 1, control one cell in
}

TEST(Palette, ControlsInDialogsOfEachSchemeTakeTheirGroupsEntries) {
    // Static text, button normal and input normal of the gray (32), blue (64)
    // and cyan (96) dialog groups: dialog indexes 6, 10 and 19.
    struct Case {
        WindowScheme scheme;
        int base;
    } cases[] = {{WindowScheme::gray, 32}, {WindowScheme::blue, 64}, {WindowScheme::cyan, 96}};
    uitest::UiHarness h;
    const AppPalette& p = h.app->PaletteInUse();
    for (const Case& c : cases) {
        auto d = std::make_unique<Dialog>(Rect(0, 0, 40, 10), "Colours");
        d->scheme = c.scheme;
        auto* text = d->Insert(std::make_unique<StaticText>(Rect(2, 2, 20, 3), "Text"));
        auto* button = d->Insert(std::make_unique<Button>(Rect(2, 4, 12, 6), "~O~K", cmOk));
        auto* line = d->Insert(std::make_unique<InputLine>(Rect(2, 7, 20, 8), 10));
        Dialog* dialog = h.Desktop().Insert(std::move(d));
        EXPECT_EQ(text->ColourMap(1), p[c.base + DialogColour::staticText - 2]);
        EXPECT_EQ(button->ColourMap(1), p[c.base + DialogColour::buttonNormal - 2]);
        EXPECT_EQ(line->ColourMap(1), p[c.base + DialogColour::inputNormal - 2]);
        // The frame of a dialog draws from the group's first entries.
        EXPECT_EQ(dialog->FrameGet()->ColourMap(WindowColour::framePassive), p[c.base - 1]);
        dialog->CloseNow();
    }
    // The gray dialog's values in the colour palette, as drawn.
    EXPECT_EQ(p[37 - 1], 0x70);
    EXPECT_EQ(p[41 - 1], 0x20);
    EXPECT_EQ(p[50 - 1], 0x1F);
}

}  // namespace
