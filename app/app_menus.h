// The menu bar's tree and the status line's items, exactly as the user sees
// them. Entry texts carry their own padded key names ("F2"); the key labels
// are empty.
#pragma once

#include <vector>

#include "ui/menu.h"
#include "ui/status_line.h"

std::vector<ui::MenuItem> CatalogMenuTree();
std::vector<ui::StatusDef> CatalogStatusDefs();
