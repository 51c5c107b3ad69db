// The application palettes and the mapping of colour indexes through the
// palettes of a view's owners.
#include <gtest/gtest.h>

#include "tests/ui/support/ui_harness.h"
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

}  // namespace
