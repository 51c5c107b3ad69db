// Colour palettes. A view draws with colour indexes (1 upwards) into its own
// palette; each entry of that palette is an index into its owner's palette,
// and so on up to the application, whose palette of 135 entries holds the
// attribute bytes. A view with an empty palette passes indexes through.
//
// Layout of the application palette (entry numbers):
//   1            desktop
//   2 to 7       menus: normal, disabled, shortcut, selected, selected disabled,
//                shortcut selected
//   8, 16, 24    blue, cyan and gray windows, 8 entries each: frame passive,
//                frame active, frame icons, scroll bar page, scroll bar icons,
//                scroller normal text, scroller selected text, reserved
//   32, 64, 96   gray, blue and cyan dialogs, 32 entries each (see DialogColour)
//   128 to 135   help window: frame passive, frame active, frame icons, scroll
//                bar page, scroll bar icons, normal text, keyword, selected keyword
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ui {

using PaletteSpan = std::span<const uint8_t>;

inline constexpr int appPaletteSize = 135;
using AppPalette = std::array<uint8_t, appPaletteSize>;

// Palette selection for the video mode.
enum class PaletteMode : uint8_t { colour = 0, blackWhite = 1, monochrome = 2 };

// The framework's standard application palette for a mode.
const AppPalette& StandardPalette(PaletteMode mode);

// Attribute shown for a colour index that leads nowhere (a programming error
// made visible): blinking white on red.
inline constexpr uint8_t errorAttribute = 0xCF;

// Indexes of a window's 8-entry palette (frames, scroll bars, scrollers).
namespace WindowColour {
inline constexpr uint8_t framePassive = 1, frameActive = 2, frameIcons = 3, scrollBarPage = 4,
                         scrollBarIcons = 5, scrollerNormal = 6, scrollerSelected = 7;
}

// Indexes of a dialog's 32-entry palette; the controls inside a dialog draw
// with these.
namespace DialogColour {
inline constexpr uint8_t framePassive = 1, frameActive = 2, frameIcons = 3, scrollBarPage = 4,
                         scrollBarIcons = 5, staticText = 6, labelNormal = 7, labelSelected = 8,
                         labelShortcut = 9, buttonNormal = 10, buttonDefault = 11,
                         buttonSelected = 12, buttonDisabled = 13, buttonShortcut = 14,
                         buttonShadow = 15, clusterNormal = 16, clusterSelected = 17,
                         clusterShortcut = 18, inputNormal = 19, inputSelected = 20,
                         inputArrows = 21, historyButton = 22, historySides = 23,
                         historyBarPage = 24, historyBarIcons = 25, listNormal = 26,
                         listFocused = 27, listSelected = 28, listDivider = 29, infoPane = 30,
                         clusterDisabled = 31, reserved = 32;
}

// Indexes of the 6-entry palette of menus and the status line.
namespace MenuColour {
inline constexpr uint8_t normal = 1, disabled = 2, shortcut = 3, selected = 4, selectedDisabled = 5,
                         shortcutSelected = 6;
}

}  // namespace ui
