// The history lists of a run: numbered lists of texts typed into input lines,
// shared by every line (in any window) that names the same number. Each list
// holds its entries most recent first, without duplicates, and keeps at most
// HistoryCapacity entries; the oldest entry falls off when a new one arrives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

inline constexpr size_t HistoryCapacity = 32;

// Records `text` (code page 437 bytes) in list `historyId`: an empty text is
// ignored; a text already in the list moves to the front.
void HistoryAdd(int historyId, std::string_view text);

// Number of entries in a list (0 for a list never used).
size_t HistoryCount(int historyId);

// The entries of a list, most recent first.
std::vector<std::string> HistoryEntries(int historyId);

// Empties every list (the lists live for the whole run; tests start afresh).
void HistoryClearAll();

}  // namespace ui
