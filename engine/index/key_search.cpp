// Search and navigation over one key: KeyFind, KeySearch, KeyNext, KeyPrev
// and KeyFindNear, built on the key's SearchPath.
//
// Invariants: when the path is valid and its depth d > 0, the current entry is
// item levels[d].index of page levels[d].page, and every level above names the
// child through which the path descends (index 0: the leftmost child). Depth
// 0 is the position outside the entries. The path names pages by number and
// every step fetches them again; a buffer's address serves only until the
// next fetch, so none outlives a call. A failed fetch leaves the path not
// valid, and the next step searches again.
#include "engine/guard.h"
#include "engine/index/index_page.h"
#include "engine/index/key_compare.h"
#include "engine/index/key_ops.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"

using namespace index_page;

namespace {

struct Walk {
    DbTable* table;
    KeyNumber key;
    KeyDescriptor& d;
    SearchPath& path;
};

Walk MakeWalk(DbTable* table, KeyNumber key) {
    KeyDescriptor& d = table->descriptors[size_t(key)];
    return Walk{table, key, d, d.searchPath};
}

// A page of the tree, with its count checked.
const std::uint8_t* TreePage(Walk& w, std::int32_t page) {
    const std::uint8_t* buffer = FetchPage(w.table, page, w.key);
    if (!buffer) return nullptr;
    if (ItemCount(buffer) < 1) {
        StatusFail(DbCode::tableDamaged);
        return nullptr;
    }
    return buffer;
}

bool Descend(Walk& w, std::int32_t page, int index) {
    if (w.path.depth >= kMaxSearchDepth) {
        StatusFail(DbCode::tableDamaged);
        return false;
    }
    ++w.path.depth;
    w.path.levels[w.path.depth - 1] = SearchLevel{page, std::uint8_t(index)};
    return true;
}

SearchLevel& Level(Walk& w, int depth) {
    return w.path.levels[size_t(depth - 1)];
}

void Deliver(const std::uint8_t* page, int index, RecordNumber& record, KeyString& value) {
    record = ItemRecord(page, index);
    value.AssignCounted(ItemKey(page, index));
}

// After a search that did not find its value: the entry the path names, the
// last one before the value, or 10260 when none comes before it.
void DeliverLastBefore(Walk& w, RecordNumber& record, KeyString& value) {
    if (w.path.depth == 0) {
        StatusFail(DbCode::noPreviousEntry);
        return;
    }
    const SearchLevel level = Level(w, w.path.depth);
    const std::uint8_t* pb = TreePage(w, level.page);
    if (!pb) return;
    Deliver(pb, level.index, record, value);
}

// The descent shared by every search. True when the entry was found; false
// with DbStatus ok when it was not (the path then names the last entry before
// it, or is empty), false with a failure on a read error.
bool SearchTree(Walk& w, const std::uint8_t* key, RecordNumber& record) {
    w.path.valid = false;
    w.path.depth = 0;
    std::int32_t p = w.d.rootPage;
    bool found = false;
    while (p != 0 && !found) {
        if (!Descend(w, p, 0)) return false;
        const std::uint8_t* pb = TreePage(w, p);
        if (!pb) return false;
        int index = 0;
        if (SearchInPage(pb, key, record, w.d.duplicatesAllowed, index)) {
            record = ItemRecord(pb, index);
            Level(w, w.path.depth).index = std::uint8_t(index);
            found = true;
        } else {
            Level(w, w.path.depth).index = std::uint8_t(index);
            p = std::int32_t(ChildAt(pb, index));
        }
    }
    if (!found)
        while (w.path.depth > 0 && Level(w, w.path.depth).index == 0) --w.path.depth;
    w.path.valid = true;
    return found;
}

// The step forwards. With an invalid path it first searches for (value, record).
void StepNext(Walk& w, RecordNumber& record, KeyString& value) {
    if (!w.path.valid) {
        RecordNumber probe = record;
        SearchTree(w, value.Counted(), probe);
        if (DbStatus.code != 0) return;
        StatusReset();
    }
    w.path.valid = false;
    // The page of the deepest level, which is always the page fetched last:
    // no fetch comes between it and its use, so it is not fetched again.
    const std::uint8_t* pb = nullptr;
    std::int32_t c;
    if (w.path.depth > 0) {
        SearchLevel& level = Level(w, w.path.depth);
        pb = TreePage(w, level.page);
        if (!pb) return;
        c = std::int32_t(ChildAt(pb, level.index));
    } else {
        c = w.d.rootPage;
    }
    while (c != 0) {
        if (!Descend(w, c, 0)) return;
        pb = TreePage(w, c);
        if (!pb) return;
        c = std::int32_t(LeftChild(pb));
    }
    if (w.path.depth > 0) {
        while (w.path.depth >= 2 && Level(w, w.path.depth).index == ItemCount(pb)) {
            --w.path.depth;
            pb = TreePage(w, Level(w, w.path.depth).page);
            if (!pb) return;
        }
        SearchLevel& level = Level(w, w.path.depth);
        if (level.index < ItemCount(pb)) {
            ++level.index;
            Deliver(pb, level.index, record, value);
        } else {
            w.path.depth = 0;
        }
    }
    if (w.path.depth == 0) StatusFail(DbCode::noNextEntry);
    w.path.valid = true;
}

// The step backwards. With an invalid path it first searches for (value, record).
void StepPrev(Walk& w, RecordNumber& record, KeyString& value) {
    if (!w.path.valid) {
        RecordNumber probe = record;
        const bool found = SearchTree(w, value.Counted(), probe);
        if (DbStatus.code != 0) return;
        StatusReset();
        if (!found) {
            DeliverLastBefore(w, record, value);
            return;
        }
    }
    w.path.valid = false;
    // The page of the deepest level, fetched last (as in StepNext); it is
    // fetched again only when the path climbs above it.
    const std::uint8_t* pb = nullptr;
    std::int32_t c;
    if (w.path.depth > 0) {
        SearchLevel& level = Level(w, w.path.depth);
        pb = TreePage(w, level.page);
        if (!pb) return;
        --level.index;
        c = std::int32_t(ChildAt(pb, level.index));
    } else {
        c = w.d.rootPage;
    }
    while (c != 0) {
        pb = TreePage(w, c);
        if (!pb) return;
        const int count = ItemCount(pb);
        if (!Descend(w, c, count)) return;
        c = std::int32_t(ItemChild(pb, count));
    }
    if (w.path.depth > 0) {
        const int deepest = w.path.depth;
        while (w.path.depth >= 2 && Level(w, w.path.depth).index == 0) --w.path.depth;
        const SearchLevel level = Level(w, w.path.depth);
        if (level.index >= 1) {
            if (w.path.depth != deepest) pb = TreePage(w, level.page);
            if (!pb) return;
            Deliver(pb, level.index, record, value);
        } else {
            w.path.depth = 0;
        }
    }
    if (w.path.depth == 0) StatusFail(DbCode::noPreviousEntry);
    w.path.valid = true;
}

bool IsSearchCode(std::uint16_t code) {
    return code == 0 || (code >= 10200 && code <= 10299);
}

}  // namespace

void KeyFind(DbTable* table, KeyNumber key, RecordNumber& recordNumber, const KeyString& value) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return;
    Walk w = MakeWalk(table, key);
    recordNumber = 0;
    RecordNumber found = 0;
    if (SearchTree(w, value.Counted(), found)) {
        recordNumber = found;
        return;
    }
    if (DbStatus.code == 0 && w.d.duplicatesAllowed) {
        // The step lands on the first entry after the value; it is the
        // value's first duplicate when its key is equal. The record number
        // follows the step either way.
        StatusReset();
        KeyString scratch = value;
        StepNext(w, recordNumber, scratch);
        if (DbStatus.ok && CompareKeys(scratch.Counted(), 0, value.Counted(), 0, false) != 0)
            DbStatus.ok = false;
    } else if (DbStatus.ok) {
        DbStatus.ok = false;
    }
    if (!DbStatus.ok && IsSearchCode(DbStatus.code)) StatusFail(DbCode::keyNotFound);
}

void KeySearch(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return;
    Walk w = MakeWalk(table, key);
    recordNumber = 0;
    RecordNumber found = 0;
    if (SearchTree(w, value.Counted(), found)) {
        recordNumber = found;
        return;
    }
    if (DbStatus.code == 0) {
        StatusReset();
        RecordNumber next = recordNumber;
        KeyString reached = value;
        StepNext(w, next, reached);
        if (DbStatus.ok) {
            recordNumber = next;
            value = reached;
        }
    }
    if (!DbStatus.ok && IsSearchCode(DbStatus.code)) StatusFail(DbCode::noKeyAtOrAfter);
}

void KeyNext(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return;
    Walk w = MakeWalk(table, key);
    StepNext(w, recordNumber, value);
}

void KeyPrev(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return;
    Walk w = MakeWalk(table, key);
    StepPrev(w, recordNumber, value);
}

void KeyFindNear(DbTable* table, KeyNumber key, RecordNumber& recordNumber, KeyString& value,
                 std::int16_t direction) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return;
    Walk w = MakeWalk(table, key);
    RecordNumber probe = recordNumber;
    if (SearchTree(w, value.Counted(), probe)) {
        recordNumber = probe;
        return;
    }
    if (DbStatus.code != 0) return;
    StatusReset();
    if (direction > 0) {
        StepNext(w, recordNumber, value);
    } else if (direction < 0) {
        DeliverLastBefore(w, recordNumber, value);
    } else {
        StatusFail(DbCode::nearNotFound);
    }
}
