// The menu bar's drawing and its menu loop.
#include "ui/menu_bar.h"

#include <cctype>

#include "ui/application.h"

namespace ui {

namespace {
// Both the bar and its boxes draw with the MenuColour indexes through this table. For example,
// MenuColour::selected is 4 and takes the fourth entry, 5, which the application palette holds as
// the selected menu colour.
constexpr uint8_t menuPalette[] = {2, 3, 4, 5, 6, 7};

// A submenu counts as enabled whatever the state of the commands inside it, so it can still be
// opened. Plain entries follow their command.
bool ItemEnabled(const MenuItem& m) {
    if (m.separator) return false;
    return m.IsSubmenu() || View::CommandEnabled(m.command);
}
}  // namespace

MenuBar::MenuBar(const Rect& bounds, std::vector<MenuItem> menus)
    : View(bounds), menus_(std::move(menus)) {
    options |= optPostProcess;
    growMode = growRight;
}

MenuBar::~MenuBar() = default;

PaletteSpan MenuBar::PaletteGet() const {
    return menuPalette;
}

// Sums the widths of the entries before index, each taking its text plus a space on both sides.
// With two texts 4 wide, entry 1 starts at 1 + 6 = 7. An index past the end gives the column after
// the last entry.
int MenuBar::EntryColumn(int index) const {
    int x = 1;
    for (int i = 0; i < index && i < static_cast<int>(menus_.size()); ++i)
        x += MarkedTextWidth(menus_[i].text) + 2;
    return x;
}

// Walks the same widths as EntryColumn and Draw, so the three must change together. With two texts
// 4 wide, columns 1 to 6 give entry 0 and 7 to 12 entry 1; column 0 gives -1.
int MenuBar::EntryAt(int x) const {
    int col = 1;
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        const int w = MarkedTextWidth(menus_[i].text) + 2;
        if (x >= col && x < col + w) return i;
        col += w;
    }
    return -1;
}

// The comparison is exact and the first match wins, so the caller passes the letter in the case
// MarkedTextShortcut returns; MenuRun converts typed letters to upper case for this.
int MenuBar::ShortcutFind(char letter) const {
    if (!letter) return -1;
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i)
        if (MarkedTextShortcut(menus_[i].text) == letter) return i;
    return -1;
}

// Searches depth first and returns the first match. A submenu's own key is ignored, and key 0
// means that the entry has none. The result points into the menu tree, so it stays valid only
// while the tree is unchanged.
const MenuItem* MenuBar::KeyFind(const std::vector<MenuItem>& items, uint16_t key) const {
    for (const MenuItem& m : items) {
        if (m.separator) continue;
        if (m.IsSubmenu()) {
            if (const MenuItem* f = KeyFind(m.items, key)) return f;
        } else if (m.key != 0 && m.key == key) {
            return &m;
        }
    }
    return nullptr;
}

void BarItemDraw(DrawContext& dc, int x, std::string_view text, bool enabled, bool lit) {
    const uint8_t attr =
        dc.Colour(lit ? (enabled ? MenuColour::selected : MenuColour::selectedDisabled)
                      : (enabled ? MenuColour::normal : MenuColour::disabled));
    // A disabled item draws its shortcut letter in the same colour as the rest of the text.
    const uint8_t mark =
        enabled ? dc.Colour(lit ? MenuColour::shortcutSelected : MenuColour::shortcut) : attr;
    dc.Put(x, 0, ' ', attr);
    dc.TextMarked(x + 1, 0, text, attr, mark);
    dc.Put(x + MarkedTextWidth(text) + 1, 0, ' ', attr);
}

void MenuBar::Draw(DrawContext& dc) {
    dc.Fill(Extent(), ' ', dc.Colour(MenuColour::normal));
    int x = 1;
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        const MenuItem& m = menus_[i];
        const int len = MarkedTextWidth(m.text);
        // An entry that doesn't fit whole ends the drawing, so none after it appears either.
        if (x + len + 2 > Size().x) break;
        BarItemDraw(dc, x, m.text, ItemEnabled(m), open_ && i == highlight_);
        x += len + 2;
    }
}

// The entry highlighted in the open box takes precedence over the bar entry above it. The first
// test also keeps highlight_ from indexing menus_ while it is -1.
uint16_t MenuBar::HelpContextGet() const {
    if (!open_ || highlight_ < 0) return 0;
    if (box_ && box_->highlight >= 0) return box_->Items()[box_->highlight].helpContext;
    return menus_[highlight_].helpContext;
}

void MenuBar::HandleEvent(Event& ev) {
    View::HandleEvent(ev);
    if (ev.kind == EventKind::mousePress) {
        if (ev.mouse.changed != mouseLeft) return;
        const int i = EntryAt(ToLocal(ev.mouse.where).x);
        // The press is consumed even when it hits no entry, and before MenuRun, which reads
        // further events in its own loop.
        ev.Consume(this);
        if (i >= 0) MenuRun(i, true, true);
        return;
    }
    if (ev.kind != EventKind::keyPress) return;
    const uint16_t code = ev.key.code;
    if (code == keys::F(9)) {
        ev.Consume(this);
        MenuRun(0, true, false);
        return;
    }
    if (keys::IsAlt(code)) {
        const int i = ShortcutFind(keys::AltLetter(code));
        if (i >= 0) {
            ev.Consume(this);
            MenuRun(i, true, false);
        }
        // Alt keys stop here whether or not a letter matched, so they don't go on to KeyFind.
        return;
    }
    if (const MenuItem* m = KeyFind(menus_, code)) {
        ev.Consume(this);
        // The key of a disabled command is still consumed but issues nothing.
        if (CommandEnabled(m->command)) EventPut(Event::Command(m->command));
    }
}

// Runs a modal loop of its own until a command is chosen or the menu is dismissed. The chosen
// command is both posted as an event and returned, so a caller shouldn't post it again. Without an
// application or any entries it returns 0 at once.
uint16_t MenuBar::MenuRun(int index, bool openBox, bool byMouse) {
    Application* app = ApplicationGet();
    if (!app || menus_.empty()) return 0;
    const int n = static_cast<int>(menus_.size());
    Application::LoopScope scope(*app);
    app->ModalPush(this);
    open_ = true;
    // openBoxAt and the Enter key index menus_ with this value, so it has to be in range: with 3
    // menus, index 5 becomes 2.
    highlight_ = std::clamp(index, 0, n - 1);

    auto closeBox = [&] {
        if (box_) {
            app->Destroy(box_);
            box_ = nullptr;
        }
    };
    // The menu closes on every way out, an exception inside included.
    struct Closing {
        MenuBar& bar;
        Application& app;
        // A reference to the member itself, so the destructor sees whichever box is open at the
        // end, not the one at the time closing was built.
        MenuBox*& box;
        ~Closing() {
            if (box) {
                app.Destroy(box);
                box = nullptr;
            }
            bar.open_ = false;
            bar.highlight_ = -1;
            // Balances the ModalPush above, after the box is gone.
            app.ModalPop();
        }
    } closing{*this, *app, box_};
    // Moves the highlight to entry i and replaces the open box, so at most one exists. An entry
    // without a submenu just gets the highlight and leaves no box open.
    auto openBoxAt = [&](int i) {
        closeBox();
        highlight_ = i;
        if (!menus_[i].IsSubmenu()) return;
        // Row 1 is just below the bar. The point goes through global coordinates because the box
        // is inserted in the application, not in the bar.
        const Point at = ToGlobal({EntryColumn(i), 1});
        // The box keeps a reference to these items, so menus_ must not change while it is open.
        auto box = std::make_unique<MenuBox>(app->ToLocal(at), menus_[i].items, app->Size().x);
        box->highlight = box->EntryStep(-1, 1);
        // Insert takes over the box; box_ is only a way to reach it, which is why it is removed
        // with Destroy and then cleared.
        box_ = app->Insert(std::move(box));
    };
    if (openBox) openBoxAt(highlight_);

    uint16_t result = 0;
    bool done = false;
    // True from the start when a press opened the menu, so that the release of that press is
    // handled in this loop.
    bool mouseHeld = byMouse;
    // A refused entry leaves done unset, so the menu stays open.
    auto choose = [&](const MenuItem& m) {
        if (m.separator || m.IsSubmenu()) return;
        if (!CommandEnabled(m.command)) return;  // shown disabled, refused
        result = m.command;
        done = true;
    };
    // Where the mouse is: a bar entry, a box entry, or nothing.
    auto barEntryAt = [&](Point g) { return ContainsGlobal(g) ? EntryAt(ToLocal(g).x) : -1; };
    auto boxEntryAt = [&](Point g) {
        if (!box_ || !box_->ContainsGlobal(g)) return -1;
        const Point p = box_->ToLocal(g);
        // The first and last columns are the box's frame.
        if (p.x < 1 || p.x >= box_->Size().x - 1) return -1;
        const int i = box_->EntryAtRow(p.y);
        // EntryAtRow just subtracts 1: the top border gives -1 and the bottom border the number of
        // items, so both ends are checked.
        if (i < 0 || i >= static_cast<int>(box_->Items().size())) return -1;
        return box_->Items()[i].separator ? -1 : i;
    };

    while (!done) {
        Event ev;
        app->EventGet(ev);
        switch (ev.kind) {
            case EventKind::keyPress: {
                const uint16_t code = ev.key.code;
                if (code == keys::left || code == keys::right) {
                    // Adding n - 1 steps left without going negative: with 4 menus, left from
                    // entry 0 gives 3 % 4 = 3. With a box open the neighbour's box opens too;
                    // otherwise only the highlight moves.
                    const int next = (highlight_ + (code == keys::left ? n - 1 : 1)) % n;
                    if (box_)
                        openBoxAt(next);
                    else
                        highlight_ = next;
                } else if (code == keys::down) {
                    if (!box_)
                        openBoxAt(highlight_);
                    else
                        box_->highlight = box_->EntryStep(box_->highlight, 1);
                } else if (code == keys::up) {
                    if (box_) box_->highlight = box_->EntryStep(box_->highlight, -1);
                } else if (code == keys::home || code == keys::end) {
                    // Starting from -1 makes EntryStep count from outside the list, giving the
                    // first or last entry that is not a separator.
                    if (box_) box_->highlight = box_->EntryStep(-1, code == keys::home ? 1 : -1);
                } else if (code == keys::enter) {
                    if (box_ && box_->highlight >= 0)
                        choose(box_->Items()[box_->highlight]);
                    else if (!menus_[highlight_].IsSubmenu())
                        choose(menus_[highlight_]);
                    else
                        openBoxAt(highlight_);
                } else if (code == keys::esc || code == keys::F(9)) {
                    done = true;
                } else if (keys::IsAlt(code)) {
                    const int i = ShortcutFind(keys::AltLetter(code));
                    if (i >= 0) openBoxAt(i);
                } else if (ev.key.charCode > ' ') {
                    // The cast to unsigned char is needed because toupper has undefined behaviour
                    // for negative values other than EOF.
                    const char letter = static_cast<char>(
                        std::toupper(static_cast<unsigned char>(ev.key.charCode)));
                    if (box_) {
                        const int j = box_->ShortcutFind(letter);
                        if (j >= 0) {
                            box_->highlight = j;
                            choose(box_->Items()[j]);
                        }
                    } else {
                        const int i = ShortcutFind(letter);
                        if (i >= 0) {
                            if (menus_[i].IsSubmenu())
                                openBoxAt(i);
                            else
                                choose(menus_[i]);
                        }
                    }
                }
                break;
            }
            case EventKind::command:
                // A command from elsewhere (a status line key) closes the
                // menu and goes on its way.
                app->EventPut(ev);
                done = true;
                break;
            case EventKind::mousePress: {
                if (ev.mouse.changed != mouseLeft) break;
                const int bi = barEntryAt(ev.mouse.where);
                if (bi >= 0) {
                    // A press on the entry whose box is already open keeps that box and its
                    // highlight.
                    if (bi != highlight_ || !box_) openBoxAt(bi);
                    mouseHeld = true;
                } else if (box_ && box_->ContainsGlobal(ev.mouse.where)) {
                    const int j = boxEntryAt(ev.mouse.where);
                    if (j >= 0) box_->highlight = j;
                    mouseHeld = true;
                } else {
                    done = true;  // a click elsewhere closes the menu
                }
                break;
            }
            case EventKind::mouseDrag:
                if (mouseHeld) {
                    const int bi = barEntryAt(ev.mouse.where);
                    // The box is rebuilt only when the mouse reaches another bar entry; otherwise
                    // every small movement would reset its highlight.
                    if (bi >= 0 && bi != highlight_) openBoxAt(bi);
                    const int j = boxEntryAt(ev.mouse.where);
                    if (j >= 0) box_->highlight = j;
                }
                break;
            case EventKind::mouseRelease:
                if (mouseHeld) {
                    mouseHeld = false;
                    const int j = boxEntryAt(ev.mouse.where);
                    if (j >= 0) {
                        // Release decides: an entry in the box is chosen, a submenu title on the
                        // bar leaves its box open for a second click, and the box's frame or a
                        // separator does nothing. Anywhere else closes the menu.
                        choose(box_->Items()[j]);
                    } else if (barEntryAt(ev.mouse.where) >= 0) {
                        if (!menus_[highlight_].IsSubmenu()) choose(menus_[highlight_]);
                    } else if (!box_ || !box_->ContainsGlobal(ev.mouse.where)) {
                        done = true;
                    }
                }
                break;
            default:
                break;
        }
    }
    if (result) app->EventPut(Event::Command(result));
    return result;
}

// Drop-down boxes.

MenuBox::MenuBox(Point topLeft, const std::vector<MenuItem>& items, int maxRight)
    : View(BoundsFor(topLeft, items, maxRight)), items_(items) {
    state |= stateShadow;
}

// The width is that of the widest entry, at least 10, plus the frame. A text 4 wide with a
// 2-character label needs 6 + 4 = 10, so the box is 12 wide; at x 72 with maxRight 80 it moves
// left to 68.
Rect MenuBox::BoundsFor(Point topLeft, const std::vector<MenuItem>& items, int maxRight) {
    int inner = 10;
    for (const MenuItem& m : items) {
        if (m.separator) continue;
        int w = MarkedTextWidth(m.text) + 2;
        if (!m.keyLabel.empty()) w += static_cast<int>(m.keyLabel.size()) + 2;
        inner = std::max(inner, w);
    }
    const int width = inner + 2;
    const int height = static_cast<int>(items.size()) + 2;
    int x = topLeft.x;
    if (x + width > maxRight) x = std::max(0, maxRight - width);
    return Rect(x, topLeft.y, x + width, topLeft.y + height);
}

PaletteSpan MenuBox::PaletteGet() const {
    return menuPalette;
}

bool MenuBox::EntryEnabled(int index) const {
    return index >= 0 && index < static_cast<int>(items_.size()) && ItemEnabled(items_[index]);
}

// Skips separators only; disabled entries can be highlighted, and choose refuses them. The added n
// keeps the remainder positive: with 3 items, up from 0 gives (-1 + 3) % 3 = 2. After n tries it
// is back at the start, so a single usable entry returns itself.
int MenuBox::EntryStep(int from, int direction) const {
    const int n = static_cast<int>(items_.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        i = from < 0 && k == 0 ? (direction > 0 ? 0 : n - 1) : ((i + direction) % n + n) % n;
        if (!items_[i].separator) return i;
    }
    return -1;
}

int MenuBox::ShortcutFind(char letter) const {
    for (int i = 0; i < static_cast<int>(items_.size()); ++i)
        if (!items_[i].separator && MarkedTextShortcut(items_[i].text) == letter) return i;
    return -1;
}

uint16_t MenuBox::HelpContextGet() const {
    return highlight >= 0 ? items_[highlight].helpContext : 0;
}

void MenuBox::Draw(DrawContext& dc) {
    const int width = Size().x, height = Size().y;
    const uint8_t normal = dc.Colour(MenuColour::normal);
    dc.Fill(Extent(), ' ', normal);
    dc.Put(0, 0, 0xDA, normal);
    dc.Row(1, 0, width - 2, 0xC4, normal);
    dc.Put(width - 1, 0, 0xBF, normal);
    dc.Put(0, height - 1, 0xC0, normal);
    dc.Row(1, height - 1, width - 2, 0xC4, normal);
    dc.Put(width - 1, height - 1, 0xD9, normal);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        // Entry i is on row i + 1, below the top border, which EntryAtRow reverses.
        const int y = i + 1;
        const MenuItem& m = items_[i];
        if (m.separator) {
            dc.Put(0, y, 0xC3, normal);
            dc.Row(1, y, width - 2, 0xC4, normal);
            dc.Put(width - 1, y, 0xB4, normal);
            continue;
        }
        dc.Put(0, y, 0xB3, normal);
        dc.Put(width - 1, y, 0xB3, normal);
        const bool enabled = ItemEnabled(m);
        const bool lit = i == highlight;
        const uint8_t attr =
            dc.Colour(lit ? (enabled ? MenuColour::selected : MenuColour::selectedDisabled)
                          : (enabled ? MenuColour::normal : MenuColour::disabled));
        const uint8_t mark =
            enabled ? dc.Colour(lit ? MenuColour::shortcutSelected : MenuColour::shortcut) : attr;
        dc.Row(1, y, width - 2, ' ', attr);
        dc.TextMarked(2, y, m.text, attr, mark);
        // Right-aligns the label with one blank before the frame: in a box 20 wide, a 5-character
        // label takes columns 13 to 17.
        if (!m.keyLabel.empty())
            dc.Text(width - 2 - static_cast<int>(m.keyLabel.size()), y, m.keyLabel, attr);
    }
}

}  // namespace ui
