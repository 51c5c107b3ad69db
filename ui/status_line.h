// The status line: items with ~F1~-style highlighted keys bound to commands,
// chosen by their key or by a left click (press and release on the item).
// Definitions by help-context range: the items shown are those of the first
// definition whose range holds the current help context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/view.h"

namespace ui {

struct StatusItem {
    std::string text;  // empty: key binding only, not shown
    uint16_t key = 0;
    uint16_t command = 0;
};

struct StatusDef {
    uint16_t minContext = 0;
    uint16_t maxContext = 0xFFFF;
    std::vector<StatusItem> items;
};

class StatusLine : public View {
  public:
    StatusLine(const Rect& bounds, std::vector<StatusDef> defs);

    PaletteSpan PaletteGet() const override;
    void Draw(DrawContext& dc) override;
    void HandleEvent(Event& ev) override;

    // The enabled command bound to a key in the definition in force, or 0.
    uint16_t CommandForKey(uint16_t key) const;
    // The items in force for the application's current help context.
    const std::vector<StatusItem>* ItemsInForce() const;
    const std::vector<StatusDef>& Defs() const { return defs_; }

  private:
    int ItemAt(int x) const;
    std::vector<StatusDef> defs_;
    int highlight_ = -1;
};

}  // namespace ui
