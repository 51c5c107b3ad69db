/*
 * Lets the user edit palette entries, each an attribute byte found through a group list and an
 * item list. A move in either list runs SelectionFollow, which loads the entry's colours into the
 * selectors and the sample. In the other direction a selector broadcasts cmColorChosen, and the
 * dialog merges the choice into the byte. Edits stay in the dialog's own palette until PaletteEdit
 * copies it back. Entries are numbered from 1, and 0 means that nothing is selected.
 */
#include "ui/color_dialog.h"

#include <algorithm>
#include <cstring>

#include "ui/button.h"
#include "ui/label.h"
#include "ui/scroll_bar.h"

namespace ui {

namespace {

// A list that tells the colour dialog when its cursor moves.
class ColorList : public StringListViewer {
  public:
    using StringListViewer::StringListViewer;
    // Both lists report here, so a new group and a new item take the same path. If the owner is
    // missing or is no colour dialog, the cast gives null and nothing happens.
    void FocusedChanged() override {
        if (auto* dialog = dynamic_cast<ColorDialog*>(Owner())) dialog->SelectionFollow();
    }
};

// Four cells of three columns fill the 12 columns the dialog gives each selector (46 to 58);
// drawing, cursor and hit testing all build on these two numbers.
constexpr int cellWidth = 3;
constexpr int perRow = 4;

}  // namespace

std::vector<ColorItem> DesktopColorItems() {
    return {{"Color", 1}};
}

std::vector<ColorItem> MenuColorItems() {
    return {{"Normal", 2},   {"Disabled", 3},          {"Shortcut", 4},
            {"Selected", 5}, {"Selected disabled", 6}, {"Shortcut selected", 7}};
}

std::vector<ColorItem> DialogColorItems(uint8_t firstEntry) {
    // One name per role of a dialog's palette, from the second role (the
    // active frame, which is also the dialog's background) to the thirtieth.
    static const char* const names[] = {"Frame/background",
                                        "Frame icons",
                                        "Scroll bar page",
                                        "Scroll bar arrows",
                                        "Static text",
                                        "Label",
                                        "Label selected",
                                        "Label shortcut",
                                        "Button",
                                        "Default button",
                                        "Selected button",
                                        "Disabled button",
                                        "Button shortcut",
                                        "Button shadow",
                                        "Check/radio box",
                                        "Check/radio selected",
                                        "Check/radio shortcut",
                                        "Input line",
                                        "Input selected text",
                                        "Input arrows",
                                        "History button",
                                        "History button sides",
                                        "History list page",
                                        "History list arrows",
                                        "List",
                                        "List cursor",
                                        "List selected item",
                                        "List divider",
                                        "Information pane"};
    std::vector<ColorItem> items;
    // The count must match the names above. The extra 1 skips the dialog's first role: with
    // firstEntry 32 the items get entries 33 to 61.
    for (int i = 0; i < 29; ++i)
        items.push_back({names[i], static_cast<uint8_t>(firstEntry + 1 + i)});
    return items;
}

// Colour selector.

ColorSelector::ColorSelector(const Rect& bounds, Kind kind) : View(bounds), kind_(kind) {
    options |= optSelectable | optFirstClick;
}

// Shows a colour without a broadcast, which is why the dialog uses it to load an entry. The cursor
// goes to the middle of the cell: colour 6 is at column 2 * 3 + 1 = 7, row 1.
void ColorSelector::ColorSet(int color) {
    color_ = std::clamp(color, 0, Colors() - 1);
    CursorSet((color_ % perRow) * cellWidth + 1, color_ / perRow);
    DrawView();
}

void ColorSelector::Choose(int color) {
    color = std::clamp(color, 0, Colors() - 1);
    // A clamped or repeated choice, such as Left on colour 0 or dragging within one cell, ends
    // here without a broadcast.
    if (color == color_) return;
    ColorSet(color);
    if (Group* g = Owner()) g->Broadcast(cmColorChosen, this);
}

void ColorSelector::Draw(DrawContext& dc) {
    // Attributes are given directly instead of through the palette, because the cells have to show
    // the real colours whatever the palette says.
    dc.Fill(Extent(), ' ', 0x07);
    for (int c = 0; c < Colors(); ++c) {
        const int x = (c % perRow) * cellWidth;
        const int y = c / perRow;
        // Black is drawn as a gray mark on black so that the cursor shows.
        const uint8_t attr = c == 0 ? 0x07 : static_cast<uint8_t>(c);
        const uint8_t fill = c == 0 ? ' ' : 0xDB;
        dc.Put(x, y, fill, attr);
        dc.Put(x + 1, y, c == color_ ? 0x08 : fill, attr);
        dc.Put(x + 2, y, fill, attr);
    }
}

void ColorSelector::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (ev.kind == EventKind::mousePress) {
        Event track = ev;
        // The body runs before the first MouseTrack, so a plain click chooses too; dragging then
        // chooses every valid cell it is seen over.
        do {
            const Point p = ToLocal(track.mouse.where);
            if (Extent().Contains(p)) {
                const int c = p.y * perRow + p.x / cellWidth;
                // Without the test on x, a point right of the cells would count as the next row: x
                // 12 gives 12 / 3 = 4, the first colour of the row below.
                if (p.x < perRow * cellWidth && c < Colors()) Choose(c);
            }
        } while (MouseTrack(track));
        ev.Consume(this);
        return;
    }
    if (ev.kind != EventKind::keyPress || !Focused()) return;
    switch (ev.key.code) {
        case keys::left:
            Choose(color_ - 1);
            break;
        case keys::right:
            Choose(color_ + 1);
            break;
        case keys::up:
            // Up and Down stop at the edge rows, while Left and Right run on from one row to the
            // next (3 to 4).
            if (color_ >= perRow) Choose(color_ - perRow);
            break;
        case keys::down:
            if (color_ + perRow < Colors()) Choose(color_ + perRow);
            break;
        default:
            // Other keys are left unconsumed for the rest of the dialog.
            return;
    }
    ev.Consume(this);
}

// Monochrome choices.

MonoSelector::MonoSelector(const Rect& bounds)
    : RadioButtons(bounds, {"Normal", "Highlight", "Underline", "Inverse"}) {}

int MonoSelector::ChoiceOf(uint8_t attr) {
    for (int i = 0; i < 4; ++i) {
        if (attributes[i] == attr) return i;
    }
    // An attribute that is none of the four is shown as Normal; the palette keeps the real one
    // until the user chooses.
    return 0;
}

void MonoSelector::Press(int item) {
    // A click or shortcut calls Press and then MovedTo with the same item. Comparing with the old
    // value makes the pair send one broadcast instead of two, and none when the item was already
    // chosen.
    const uint16_t before = value;
    RadioButtons::Press(item);
    if (value != before) Notify();
}

void MonoSelector::MovedTo(int item) {
    const uint16_t before = value;
    RadioButtons::MovedTo(item);
    if (value != before) Notify();
}

void MonoSelector::Notify() {
    if (Group* g = Owner()) g->Broadcast(cmColorChosen, this);
}

// Sample text.

ColorDisplay::ColorDisplay(const Rect& bounds, std::string text)
    : View(bounds), text_(std::move(text)) {}

void ColorDisplay::AttrSet(uint8_t attr) {
    attr_ = attr;
    DrawView();
}

void ColorDisplay::Draw(DrawContext& dc) {
    dc.Fill(Extent(), ' ', attr_);
    // The text runs on from row to row: at width 14, "Text " continues in the second row at index
    // 14 % 5 = 4, its space. The text must not be empty, since its length is the divisor.
    for (int y = 0; y < Size().y; ++y) {
        for (int x = 0; x < Size().x; ++x)
            dc.Put(x, y, static_cast<uint8_t>(text_[(y * Size().x + x) % text_.size()]), attr_);
    }
}

// The dialog.

ColorDialog::ColorDialog(std::vector<ColorGroup> groups, bool monochrome)
    : Dialog(Rect(0, 0, 61, 19), "Colors"), groups_(std::move(groups)) {
    options |= optCentre;
    std::vector<std::string> groupNames;
    for (const ColorGroup& g : groups_) groupNames.push_back(g.name);

    // The scroll bars come before the lists, and the lists before their labels, because the later
    // view takes a pointer to the earlier one.
    ScrollBar* groupBar = Insert(std::make_unique<ScrollBar>(Rect(18, 3, 19, 14)));
    groupList_ = Insert(std::make_unique<ColorList>(Rect(3, 3, 18, 14), 1, groupBar, groupNames));
    Insert(std::make_unique<Label>(Rect(2, 2, 9, 3), "~G~roup", groupList_));

    ScrollBar* itemBar = Insert(std::make_unique<ScrollBar>(Rect(42, 3, 43, 14)));
    itemList_ = Insert(
        std::make_unique<ColorList>(Rect(21, 3, 42, 14), 1, itemBar, std::vector<std::string>{}));
    Insert(std::make_unique<Label>(Rect(20, 2, 26, 3), "~I~tem", itemList_));

    // A dialog has either mono_ or the pair of colour selectors; the code that follows a selection
    // tests the pointers before using them.
    if (monochrome) {
        mono_ = Insert(std::make_unique<MonoSelector>(Rect(45, 3, 59, 7)));
        Insert(std::make_unique<Label>(Rect(44, 2, 53, 3), "~C~olor", mono_));
    } else {
        foreground_ = Insert(
            std::make_unique<ColorSelector>(Rect(46, 3, 58, 7), ColorSelector::Kind::foreground));
        Insert(std::make_unique<Label>(Rect(45, 2, 57, 3), "~F~oreground", foreground_));
        background_ = Insert(
            std::make_unique<ColorSelector>(Rect(46, 9, 58, 11), ColorSelector::Kind::background));
        Insert(std::make_unique<Label>(Rect(45, 8, 57, 9), "~B~ackground", background_));
    }
    display_ = Insert(std::make_unique<ColorDisplay>(Rect(45, 12, 59, 14), "Text "));
    Insert(std::make_unique<Button>(Rect(36, 15, 46, 17), "O~K~", cmOk, buttonDefault));
    Insert(std::make_unique<Button>(Rect(48, 15, 58, 17), "Cancel", cmCancel));
    groupList_->Select();
    // SelectionFollow does nothing until the sample exists, so the first group's items and colours
    // are loaded here.
    SelectionFollow();
}

int ColorDialog::GroupSelected() const {
    return groupList_->FocusedItem();
}

int ColorDialog::ItemSelected() const {
    return itemList_->FocusedItem();
}

uint8_t ColorDialog::EntrySelected() const {
    const int g = GroupSelected(), i = ItemSelected();
    // A group without items, or no group at all, gives 0. Callers must test for that before they
    // index the palette with entry - 1.
    if (g < 0 || g >= static_cast<int>(groups_.size()) || i < 0 ||
        i >= static_cast<int>(groups_[g].items.size()))
        return 0;
    return groups_[g].items[i].entry;
}

void ColorDialog::SelectionFollow() {
    if (!itemList_ || !display_) return;  // still being built
    const int g = GroupSelected();
    if (g != shownGroup_) {
        // Recorded before the item list is refilled: moving that list's cursor can lead back here
        // through ColorList, and the nested call must not refill it again.
        shownGroup_ = g;
        std::vector<std::string> names;
        if (g >= 0 && g < static_cast<int>(groups_.size()))
            for (const ColorItem& item : groups_[g].items) names.push_back(item.name);
        itemList_->ItemsSet(std::move(names));
        itemList_->ItemFocus(0);
    }
    const uint8_t entry = EntrySelected();
    const uint8_t attr = entry ? palette_[entry - 1] : 0x07;
    if (foreground_) foreground_->ColorSet(attr & 0x0F);
    // 0x1F splits into foreground 15 and background 1. Bit 7 is not shown by either selector.
    if (background_) background_->ColorSet((attr >> 4) & 0x07);
    if (mono_) {
        // The value is set directly rather than through Press or MovedTo, so loading an entry
        // sends no broadcast and cannot rewrite it.
        mono_->value = static_cast<uint16_t>(MonoSelector::ChoiceOf(attr));
        mono_->CurrentSet(mono_->value);
        mono_->DrawView();
    }
    display_->AttrSet(attr);
}

void ColorDialog::AttrChange(uint8_t attr) {
    const uint8_t entry = EntrySelected();
    if (entry == 0) return;
    palette_[entry - 1] = attr;
    display_->AttrSet(attr);
}

void ColorDialog::DataGet(std::span<uint8_t> out) const {
    // The smaller size limits the copy, so a short buffer receives just the start of the palette.
    // DataSet likewise leaves entries beyond its input unchanged.
    std::memcpy(out.data(), palette_.data(), std::min(out.size(), palette_.size()));
}

void ColorDialog::DataSet(std::span<const uint8_t> in) {
    std::memcpy(palette_.data(), in.data(), std::min(in.size(), palette_.size()));
    SelectionFollow();
}

void ColorDialog::HandleEvent(Event& ev) {
    Dialog::HandleEvent(ev);
    if (!ev.IsBroadcast(cmColorChosen)) return;
    const uint8_t entry = EntrySelected();
    if (entry == 0) return;
    uint8_t attr = palette_[entry - 1];
    // The sender tells which part to replace; the other half of the byte is kept. With 0x1F,
    // foreground 3 gives 0x13 and background 4 gives 0x4F. A new foreground keeps bit 7, and a new
    // background clears it. A broadcast from any other sender is left unconsumed.
    if (ev.message.info == foreground_)
        attr = static_cast<uint8_t>((attr & 0xF0) | foreground_->Color());
    else if (ev.message.info == background_)
        attr = static_cast<uint8_t>((attr & 0x0F) | (background_->Color() << 4));
    else if (ev.message.info == mono_)
        attr = MonoSelector::attributes[std::min<int>(mono_->value, 3)];
    else
        return;
    ev.Consume(this);
    AttrChange(attr);
}

bool PaletteEdit(Group& owner, AppPalette& palette, std::vector<ColorGroup> groups,
                 bool monochrome) {
    ColorDialog dialog(std::move(groups), monochrome);
    // The dialog edits a copy, so after a cancel the caller's palette is unchanged. The screen is
    // not repainted here; the result tells the caller whether there are new colours to show.
    dialog.DataSet(palette);
    if (owner.ExecView(dialog) == cmCancel) return false;
    dialog.DataGet(palette);
    return true;
}

}  // namespace ui
