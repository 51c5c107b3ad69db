// The colour dialog: a list of groups, the items of the selected group,
// foreground and background selectors (16 and 8 colours, or the monochrome
// choices on a monochrome screen) and a sample text in the chosen colours.
// Its data record is a whole application palette: it edits a copy, and the
// caller takes the copy back (DataGet) unless the dialog was cancelled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/list_viewer.h"
#include "ui/palette.h"

namespace ui {

// A colour selector changed its choice (info: the selector).
inline constexpr uint16_t cmColorChosen = 92;

struct ColorItem {
    std::string name;
    uint8_t entry;  // application palette entry, 1 upwards
};

struct ColorGroup {
    std::string name;
    std::vector<ColorItem> items;
};

// The item lists: the desktop ("Color", entry 1), the menus (entries 2 to
// 7) and a dialog colour scheme (the 29 roles from the frame to the
// information pane; entries 33 to 61 for the gray dialogs).
std::vector<ColorItem> DesktopColorItems();
std::vector<ColorItem> MenuColorItems();
std::vector<ColorItem> DialogColorItems(uint8_t firstEntry = 32);

// A grid of colours, four to a row, each three columns wide.
class ColorSelector : public View {
  public:
    enum class Kind { foreground, background };
    ColorSelector(const Rect& bounds, Kind kind);

    Kind KindGet() const { return kind_; }
    int Colors() const { return kind_ == Kind::foreground ? 16 : 8; }
    int Color() const { return color_; }
    void ColorSet(int color);  // shows it; no broadcast

    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;

  private:
    void Choose(int color);
    Kind kind_;
    int color_ = 0;
};

// The monochrome choices: normal, highlight, underline, inverse.
class MonoSelector : public RadioButtons {
  public:
    explicit MonoSelector(const Rect& bounds);
    static constexpr uint8_t attributes[4] = {0x07, 0x0F, 0x01, 0x70};
    // The choice showing an attribute (normal for any other).
    static int ChoiceOf(uint8_t attr);
    void Press(int item) override;
    void MovedTo(int item) override;

  private:
    void Notify();
};

// The sample text in the attribute being edited.
class ColorDisplay : public View {
  public:
    ColorDisplay(const Rect& bounds, std::string text);
    void AttrSet(uint8_t attr);
    uint8_t Attr() const { return attr_; }
    void Draw(DrawContext& dc) override;

  private:
    std::string text_;
    uint8_t attr_ = 0x07;
};

class ColorDialog : public Dialog {
  public:
    // `monochrome`: offer the monochrome choices instead of colours.
    ColorDialog(std::vector<ColorGroup> groups, bool monochrome);

    const AppPalette& Palette() const { return palette_; }
    int GroupSelected() const;
    int ItemSelected() const;
    // The palette entry being edited, 0 when none.
    uint8_t EntrySelected() const;

    StringListViewer* GroupList() const { return groupList_; }
    StringListViewer* ItemList() const { return itemList_; }
    ColorSelector* ForegroundSelector() const { return foreground_; }
    ColorSelector* BackgroundSelector() const { return background_; }
    MonoSelector* Mono() const { return mono_; }
    ColorDisplay* Display() const { return display_; }

    // The data record: the 135 palette entries.
    size_t DataSize() const override { return palette_.size(); }
    void DataGet(std::span<uint8_t> out) const override;
    void DataSet(std::span<const uint8_t> in) override;
    void HandleEvent(Event& ev) override;

    // Called by the lists when their cursor moves.
    void SelectionFollow();

  private:
    void AttrChange(uint8_t attr);

    std::vector<ColorGroup> groups_;
    AppPalette palette_{};
    StringListViewer* groupList_ = nullptr;
    StringListViewer* itemList_ = nullptr;
    ColorSelector* foreground_ = nullptr;
    ColorSelector* background_ = nullptr;
    MonoSelector* mono_ = nullptr;
    ColorDisplay* display_ = nullptr;
    int shownGroup_ = -1;
};

// Runs a colour dialog modally in `owner` on a copy of `palette`; the copy
// is written back unless the dialog is cancelled. False when it was.
bool PaletteEdit(Group& owner, AppPalette& palette, std::vector<ColorGroup> groups,
                 bool monochrome);

}  // namespace ui
