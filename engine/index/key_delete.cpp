// KeyDelete: removal of one entry from a key's B-tree.
//
// Invariants kept: as for insertion. An entry in an inner page is replaced by
// its predecessor, the last entry of the leaf at the right end of its left
// subtree. A page left with 30 items borrows floor((n - 30) / 2) items from
// the neighbour its parent names when that neighbour holds 32 or more, and
// merges with it when it holds 31; a root left empty gives way to its only
// child and its page returns to the free chain.
//
// Protocol: see key_change.h. The key header is journaled before anything
// changes; every page before its first change; a page is freed only after
// its before-image is on disk (FreePage commits the journal first).
#include <vector>

#include "engine/guard.h"
#include "engine/index/key_change.h"
#include "engine/index/key_compare.h"
#include "engine/index/key_ops.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/table_unit.h"

using namespace index_page;

namespace {

struct Removal {
    KeyChange op;
    bool removed = true;
    bool shortage = false;  // the page just changed holds fewer than 31 items
};

// Frees page p through the cache.
bool PageFree(KeyChange& op, std::int32_t p) {
    std::uint8_t* buffer = FetchPage(op.table, p, op.key);
    if (!buffer) return false;
    FreePage(buffer);
    return DbStatus.ok;
}

// Balances page a (30 items, slot s in parent c) with a neighbour.
bool Balance(Removal& rem, std::int32_t c, std::int32_t a, int s, int depth) {
    KeyChange& op = rem.op;
    const std::uint8_t* cb = FetchTreePage(op, c, depth);
    if (!cb) return false;
    const int cCount = ItemCount(cb);
    const bool right = s < cCount;
    const std::int32_t b = std::int32_t(right ? ItemChild(cb, s + 1) : ChildAt(cb, s - 1));
    if (!FetchTreePage(op, a, depth + 1) || !FetchTreePage(op, b, depth + 1)) return false;
    if (!JournalPageOnce(op, c) || !JournalPageOnce(op, a) || !JournalPageOnce(op, b)) return false;
    PageCopy cc, ac, bc;
    if (!PageLoad(op, c, cc) || !PageLoad(op, a, ac) || !PageLoad(op, b, bc)) return false;
    const int aCount = ItemCount(ac.bytes);
    const int bCount = ItemCount(bc.bytes);
    if (aCount != kMinItems - 1 || bCount < kMinItems) {
        StatusFail(DbCode::tableDamaged);
        return false;
    }
    const int g = (bCount - (kMinItems - 1)) / 2;
    ItemImage item;
    if (right && g > 0) {
        // Borrow from the right: the separator comes down, b's item g goes up.
        CopyItemOut(cc.bytes, s + 1, item);
        SetImageChild(item, LeftChild(bc.bytes));
        CopyItemIn(ac.bytes, kMinItems, item);
        CopyItems(ac.bytes, kMinItems + 1, bc.bytes, 1, g - 1);
        CopyItemOut(bc.bytes, g, item);
        SetLeftChild(bc.bytes, ImageChild(item));
        SetImageChild(item, std::uint32_t(b));
        CopyItemIn(cc.bytes, s + 1, item);
        MoveItems(bc.bytes, g + 1, bCount, -g);
        SetItemCount(bc.bytes, bCount - g);
        SetItemCount(ac.bytes, kMinItems - 1 + g);
        rem.shortage = false;
        return PageStore(op, a, ac) && PageStore(op, b, bc) && PageStore(op, c, cc);
    }
    if (right) {
        // Merge b into a.
        CopyItemOut(cc.bytes, s + 1, item);
        SetImageChild(item, LeftChild(bc.bytes));
        CopyItemIn(ac.bytes, kMinItems, item);
        CopyItems(ac.bytes, kMinItems + 1, bc.bytes, 1, bCount);
        SetItemCount(ac.bytes, kMinItems + bCount);
        MoveItems(cc.bytes, s + 2, cCount, -1);
        SetItemCount(cc.bytes, cCount - 1);
        rem.shortage = cCount - 1 < kMinItems;
        return PageStore(op, a, ac) && PageStore(op, c, cc) && PageFree(op, b);
    }
    if (g > 0) {
        // Borrow from the left: c's item s comes down to a, b's item goes up.
        MoveItems(ac.bytes, 1, aCount, g);
        CopyItemOut(cc.bytes, s, item);
        SetImageChild(item, LeftChild(ac.bytes));
        CopyItemIn(ac.bytes, g, item);
        CopyItems(ac.bytes, 1, bc.bytes, bCount - g + 2, g - 1);
        CopyItemOut(bc.bytes, bCount - g + 1, item);
        SetLeftChild(ac.bytes, ImageChild(item));
        SetImageChild(item, std::uint32_t(a));
        CopyItemIn(cc.bytes, s, item);
        SetItemCount(bc.bytes, bCount - g);
        SetItemCount(ac.bytes, aCount + g);
        rem.shortage = false;
        return PageStore(op, a, ac) && PageStore(op, b, bc) && PageStore(op, c, cc);
    }
    // Merge a into b: c's item s (c's last) comes down between them.
    CopyItemOut(cc.bytes, s, item);
    SetImageChild(item, LeftChild(ac.bytes));
    CopyItemIn(bc.bytes, bCount + 1, item);
    CopyItems(bc.bytes, bCount + 2, ac.bytes, 1, aCount);
    SetItemCount(bc.bytes, bCount + 1 + aCount);
    SetItemCount(cc.bytes, cCount - 1);
    rem.shortage = cCount - 1 < kMinItems;
    return PageStore(op, b, bc) && PageStore(op, c, cc) && PageFree(op, a);
}

// Replaces item m of page p by the last entry of the subtree x.
bool TakePredecessor(Removal& rem, std::int32_t x, std::int32_t p, int m, int depth) {
    KeyChange& op = rem.op;
    const std::uint8_t* xb = FetchTreePage(op, x, depth);
    if (!xb) return false;
    const int t = ItemCount(xb);
    const std::int32_t y = std::int32_t(ItemChild(xb, t));
    if (y != 0) {
        if (!TakePredecessor(rem, y, p, m, depth + 1)) return false;
        if (rem.shortage) return Balance(rem, x, y, t, depth);
        return true;
    }
    if (!JournalPageOnce(op, p) || !JournalPageOnce(op, x)) return false;
    PageCopy pc, xc;
    if (!PageLoad(op, p, pc) || !PageLoad(op, x, xc)) return false;
    ItemImage last;
    CopyItemOut(xc.bytes, t, last);
    SetImageChild(last, ItemChild(pc.bytes, m));
    CopyItemIn(pc.bytes, m, last);
    SetItemCount(xc.bytes, t - 1);
    rem.shortage = t - 1 < kMinItems;
    return PageStore(op, p, pc) && PageStore(op, x, xc);
}

bool Delete(Removal& rem, std::int32_t p, int depth) {
    KeyChange& op = rem.op;
    if (p == 0) {
        rem.removed = false;
        rem.shortage = false;
        return true;
    }
    const std::uint8_t* pb = FetchTreePage(op, p, depth);
    if (!pb) return false;
    int index = 0;
    const bool found = SearchInPage(pb, op.SearchKey(), op.record, op.Dups(), index);
    const int r = found ? index - 1 : index;
    const std::int32_t c = std::int32_t(ChildAt(pb, r));
    if (found && c == 0) {
        if (!JournalPageOnce(op, p)) return false;
        std::uint8_t* leaf = FetchPage(op.table, p, op.key);  // changed in place
        if (!leaf) return false;
        const int count = ItemCount(leaf);
        MoveItems(leaf, index + 1, count, -1);
        SetItemCount(leaf, count - 1);
        MarkPageDirty(leaf);
        rem.shortage = count - 1 < kMinItems;
        return true;
    }
    if (found) {
        if (!TakePredecessor(rem, c, p, index, depth + 1)) return false;
    } else {
        if (!Delete(rem, c, depth + 1)) return false;
    }
    if (rem.shortage) return Balance(rem, p, c, r, depth);
    return true;
}

}  // namespace

void KeyDelete(DbTable* table, KeyNumber key, RecordNumber recordNumber, const KeyString& value) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return UnitGuardRefused(table, UnitStep::keyDelete, key);
    if (!UnitChangeStart(*table, UnitStep::keyDelete, key)) return;
    Removal rem;
    KeyChange& op = rem.op;
    const bool prepared = KeyChangeBegin(op, table, key, recordNumber, value, false);
    if (prepared && JournalHeaderOnce(op, false)) {
        rem.removed = true;
        const std::int32_t root = op.d->rootPage;
        if (Delete(rem, root, 1) && rem.shortage) {
            const std::uint8_t* rb = FetchPage(table, root, key);
            if (rb && ItemCount(rb) == 0) {
                const std::int32_t newRoot = std::int32_t(LeftChild(rb));
                if (JournalPageOnce(op, root)) {
                    op.d->rootPage = newRoot;
                    PageFree(op, root);
                }
            }
        }
        if (DbStatus.ok) KeyChangeFinish(op, rem.removed, -1);
        if (DbStatus.ok && !rem.removed) DbStatus.ok = false;
    }
    KeyChangeComplete(op, prepared && op.journaled, DbCode::keyDeleteRolledBack,
                      DbCode::keyToRemoveNotFound);
}
