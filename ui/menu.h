// Menu trees: the entries of the menu bar and of the boxes that drop down
// from it. An entry has a text with a ~X~ shortcut letter, a command, an
// optional key that issues the command while the menu is closed, a label
// for that key, and a help context (shown while the entry is highlighted).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

struct MenuItem {
    std::string text;
    uint16_t command = 0;
    uint16_t key = 0;
    uint16_t helpContext = 0;
    std::string keyLabel;
    std::vector<MenuItem> items;  // a submenu when not empty
    bool separator = false;

    static MenuItem Entry(std::string text, uint16_t command, uint16_t key = 0,
                          uint16_t helpContext = 0, std::string keyLabel = {}) {
        MenuItem m;
        m.text = std::move(text);
        m.command = command;
        m.key = key;
        m.helpContext = helpContext;
        m.keyLabel = std::move(keyLabel);
        return m;
    }
    static MenuItem Submenu(std::string text, std::vector<MenuItem> items,
                            uint16_t helpContext = 0) {
        MenuItem m;
        m.text = std::move(text);
        m.items = std::move(items);
        m.helpContext = helpContext;
        return m;
    }
    static MenuItem Separator() {
        MenuItem m;
        m.separator = true;
        return m;
    }
    bool IsSubmenu() const { return !items.empty(); }
};

}  // namespace ui
