// The one ordering of index entries and the binary search inside a page.
//
// CompareKeys orders counted keys by unsigned bytes, a shorter prefix first;
// equal keys are ordered by record number when the key allows duplicates and
// compare equal otherwise. SearchInPage relies on the items of a page being
// in ascending CompareKeys order and on a count of 1 to 62.
#pragma once

#include <cstdint>

// -1, 0 or +1 as (a, recordA) sorts before, equal to or after (b, recordB).
// Both keys are counted (length byte first).
int CompareKeys(const uint8_t* a, int32_t recordA, const uint8_t* b, int32_t recordB,
                bool duplicatesAllowed);

// Binary search over items 1..count of a page in memory form. Returns true when
// the entry is item `index`; otherwise `index` is the last item that sorts
// before the key (0 when none).
bool SearchInPage(const uint8_t* page, const uint8_t* key, int32_t recordNumber,
                  bool duplicatesAllowed, int& index);
