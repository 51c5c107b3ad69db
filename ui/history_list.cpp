/*
 * Keeps one map from history number to texts, which HistoryAdd updates and the query functions
 * count or copy out.
 */
#include "ui/history_list.h"

#include <algorithm>
#include <deque>
#include <map>

namespace ui {
namespace {

// The lists are global by nature: every window of the run shares them.
std::map<int, std::deque<std::string>>& Lists() {
    static std::map<int, std::deque<std::string>> lists;
    return lists;
}

}  // namespace

void HistoryAdd(int historyId, std::string_view text) {
    if (text.empty()) return;
    // Indexing creates the list on first use; the queries use find, so asking about an unused
    // number adds nothing.
    auto& list = Lists()[historyId];
    auto found = std::find(list.begin(), list.end(), text);
    // With a, b, c in the list, adding b removes it here and then puts it in front: b, a, c.
    if (found != list.end()) list.erase(found);
    list.emplace_front(text);
    while (list.size() > HistoryCapacity) list.pop_back();
}

size_t HistoryCount(int historyId) {
    auto it = Lists().find(historyId);
    return it == Lists().end() ? 0 : it->second.size();
}

std::vector<std::string> HistoryEntries(int historyId) {
    auto it = Lists().find(historyId);
    if (it == Lists().end()) return {};
    return {it->second.begin(), it->second.end()};
}

void HistoryClearAll() {
    Lists().clear();
}

}  // namespace ui
