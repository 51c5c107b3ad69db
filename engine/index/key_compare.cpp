// CompareKeys and SearchInPage: the ordering every B-tree page keeps, and the
// search that descends through it. Pure functions of their arguments.
#include "engine/index/key_compare.h"

#include <cstring>

#include "engine/index/index_page.h"

int CompareKeys(const uint8_t* a, int32_t recordA, const uint8_t* b, int32_t recordB,
                bool duplicatesAllowed) {
    const int la = a[0];
    const int lb = b[0];
    const int n = la < lb ? la : lb;
    if (n > 0) {
        const int c = std::memcmp(a + 1, b + 1, size_t(n));  // unsigned byte order
        if (c != 0) return c < 0 ? -1 : 1;
    }
    if (la != lb) return la < lb ? -1 : 1;
    if (!duplicatesAllowed || recordA == recordB) return 0;
    return recordA < recordB ? -1 : 1;
}

bool SearchInPage(const uint8_t* page, const uint8_t* key, int32_t recordNumber,
                  bool duplicatesAllowed, int& index) {
    using namespace index_page;
    int l = 1;
    int r = ItemCount(page);
    int m = 0;
    while (l <= r) {
        m = (l + r) / 2;
        const int c = CompareKeys(key, recordNumber, ItemKey(page, m), ItemRecord(page, m),
                                  duplicatesAllowed);
        if (c <= 0) r = m - 1;
        if (c >= 0) l = m + 1;
    }
    if (l - r > 1) {
        index = m;
        return true;
    }
    index = r;
    return false;
}
