// The entries and the duplicates of a rebuild (see rebuild_keys.h).
//
// Key k's turn: the texts of the records still kept are sorted by
// (text, record number), which is CompareKeys order with duplicates ordered by
// record number. In a key without duplicates every record whose text equals
// the one before it in that order is refused: the first of equal texts has
// the lowest record number, and it is the one the record-order insertion
// keeps, since the others meet its entry already in the tree. A record
// refused in a later key's turn leaves the earlier keys too, so the entries
// are taken only once every turn is over.
#include "engine/tables/rebuild_keys.h"

#include <algorithm>
#include <cstring>

#include "engine/index/index_page.h"
#include "engine/status.h"

namespace {

bool SameText(const std::uint8_t* a, const std::uint8_t* b) {
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// -1, 0 or 1: unsigned bytes, a shorter prefix first.
int TextCompare(const std::uint8_t* a, const std::uint8_t* b) {
    const int n = std::min(a[0], b[0]);
    const int c = n > 0 ? std::memcmp(a + 1, b + 1, std::size_t(n)) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a[0] == b[0] ? 0 : (a[0] < b[0] ? -1 : 1);
}

// What the sort moves: the first 16 characters of a text as two big-endian
// numbers (missing characters as 0) and the record number. Prefixes that
// differ order their texts as the whole texts do: at the first difference
// either both texts have a character, or the shorter one ends there and sorts
// first; only equal prefixes need the texts themselves.
struct SortItem {
    std::uint64_t high, low;
    RecordNumber record;
};

std::uint64_t BigEndian(const std::uint8_t* text, int from) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        const int at = from + i;
        v = v << 8 | (at < text[0] ? text[1 + at] : 0);
    }
    return v;
}

}  // namespace

bool RebuildKeysCompute(const std::uint8_t* records, std::int32_t count, std::int32_t recordLength,
                        std::span<const KeyDescription> keys, const KeyBuilder& builder,
                        RebuildKeySet& result) {
    const std::size_t keyCount = keys.size();
    result.texts.assign(keyCount, {});
    result.entries.assign(keyCount, {});
    result.removals.clear();
    std::vector<std::uint8_t> kept(std::size_t(count) + 1, 1);
    std::vector<std::vector<RecordNumber>> order(keyCount);

    for (std::size_t k = 0; k < keyCount; ++k) {
        const int keyLength = keys[k].keyLength;
        const std::size_t stride = std::size_t(keyLength) + 1;
        std::vector<std::uint8_t>& texts = result.texts[k];
        texts.assign(std::size_t(count) * stride, 0);
        auto text = [&](RecordNumber r) { return texts.data() + std::size_t(r - 1) * stride; };
        std::vector<RecordNumber>& sorted = order[k];
        sorted.reserve(std::size_t(count));
        for (RecordNumber r = 1; r <= count; ++r) {
            if (!kept[std::size_t(r)]) continue;
            std::string t =
                builder(records + std::size_t(r - 1) * std::size_t(recordLength), KeyNumber(k + 1));
            if (t.size() > std::size_t(index_page::kLongestKey)) t.resize(index_page::kLongestKey);
            if (t.size() > std::size_t(keyLength)) {
                StatusFail(DbCode::keyTooLong);
                return false;
            }
            std::uint8_t* into = text(r);
            into[0] = std::uint8_t(t.size());
            std::memcpy(into + 1, t.data(), t.size());
            sorted.push_back(r);
        }
        std::vector<SortItem> items;
        items.reserve(sorted.size());
        for (RecordNumber r : sorted)
            items.push_back({BigEndian(text(r), 0), BigEndian(text(r), 8), r});
        std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
            const int c = TextCompare(text(a.record), text(b.record));
            return c != 0 ? c < 0 : a.record < b.record;
        });
        for (std::size_t i = 0; i < items.size(); ++i) sorted[i] = items[i].record;
        if (keys[k].duplicatesAllowed) continue;
        std::vector<RecordNumber> refused;
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (SameText(text(sorted[i]), text(sorted[i - 1]))) refused.push_back(sorted[i]);
        std::sort(refused.begin(), refused.end());
        for (RecordNumber r : refused) {
            kept[std::size_t(r)] = 0;
            const std::uint8_t* t = text(r);
            result.removals.push_back(
                {r, KeyNumber(k + 1), std::string(reinterpret_cast<const char*>(t + 1), t[0])});
        }
    }

    for (std::size_t k = 0; k < keyCount; ++k) {
        const std::size_t stride = std::size_t(keys[k].keyLength) + 1;
        std::vector<BulkEntry>& entries = result.entries[k];
        entries.reserve(order[k].size());
        for (RecordNumber r : order[k])
            if (kept[std::size_t(r)])
                entries.push_back({result.texts[k].data() + std::size_t(r - 1) * stride, r});
    }
    return true;
}
