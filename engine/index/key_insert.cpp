// KeyAdd: insertion of one entry into a key's B-tree.
//
// Invariants kept: items ascend in CompareKeys order; every page but the root
// holds 31 to 62 items; all leaves lie at one depth. The descent reaches a
// leaf; an item that does not fit travels upwards. A full page first passes
// items to the neighbour its parent names (the right one, or the left one for
// the rightmost child); only when that neighbour is full too does it split
// 31/1/31, and a split of the root grows the tree by one level.
//
// Protocol: see key_change.h. Each page is journaled before its first change,
// the key header once (with the successor of its first free-chain page), and
// pages are copied out of and back into the cache right after a fetch.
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

struct Insertion {
    KeyChange op;
    bool added = true;
    bool rising = false;  // an item is on its way up
    ItemImage up{};       // the emerging item
};

// The sequence of a full page's 62 items with u placed after item r.
void FullSequence(const PageCopy& page, int r, const ItemImage& u, std::vector<ItemImage>& out) {
    for (int i = 1; i <= r; ++i) {
        out.emplace_back();
        CopyItemOut(page.bytes, i, out.back());
    }
    out.push_back(u);
    for (int i = r + 1; i <= kMaxItems; ++i) {
        out.emplace_back();
        CopyItemOut(page.bytes, i, out.back());
    }
}

void SetItems(PageCopy& page, const std::vector<ItemImage>& seq, size_t from, size_t n) {
    for (size_t i = 0; i < n; ++i) CopyItemIn(page.bytes, int(i) + 1, seq[from + i]);
    SetItemCount(page.bytes, int(n));
}

// Passes items from the full page p (slot s in parent q) to a neighbour.
// False without a failure when there is no neighbour or it is full.
bool ShiftToNeighbour(Insertion& ins, std::int32_t p, int s, std::int32_t q, int r,
                      const ItemImage& u, int depth) {
    KeyChange& op = ins.op;
    if (s == -1) return false;
    const std::uint8_t* qb = FetchTreePage(op, q, depth - 1);
    if (!qb) return false;
    const int qCount = ItemCount(qb);
    const bool pIsLeft = s < qCount;
    const int sep = pIsLeft ? s + 1 : s;  // index of the separator in q
    const std::int32_t n = std::int32_t(pIsLeft ? ItemChild(qb, s + 1) : ChildAt(qb, s - 1));
    const std::uint8_t* nb = FetchTreePage(op, n, depth);
    if (!nb) return false;
    if (ItemCount(nb) >= kMaxItems) return false;
    if (!JournalPageOnce(op, q) || !JournalPageOnce(op, n)) return false;

    PageCopy qc, pc, nc;
    if (!PageLoad(op, q, qc) || !PageLoad(op, p, pc) || !PageLoad(op, n, nc)) return false;
    const int nCount = ItemCount(nc.bytes);
    PageCopy& left = pIsLeft ? pc : nc;
    PageCopy& right = pIsLeft ? nc : pc;
    const std::int32_t rightNumber = pIsLeft ? n : p;

    // Left items, the separator (taking the right page's leftmost child), right items.
    std::vector<ItemImage> seq;
    seq.reserve(size_t(nCount) + 64);
    ItemImage separator;
    CopyItemOut(qc.bytes, sep, separator);
    SetImageChild(separator, LeftChild(right.bytes));
    if (pIsLeft) {
        FullSequence(pc, r, u, seq);
        seq.push_back(separator);
        for (int i = 1; i <= nCount; ++i) {
            seq.emplace_back();
            CopyItemOut(nc.bytes, i, seq.back());
        }
    } else {
        for (int i = 1; i <= nCount; ++i) {
            seq.emplace_back();
            CopyItemOut(nc.bytes, i, seq.back());
        }
        seq.push_back(separator);
        FullSequence(pc, r, u, seq);
    }
    const size_t total = seq.size();  // nCount + 64
    const size_t l = pIsLeft ? total / 2 : (total + 1) / 2 - 1;
    ItemImage newSeparator = seq[l];
    SetItems(left, seq, 0, l);
    SetLeftChild(right.bytes, ImageChild(newSeparator));
    SetItems(right, seq, l + 1, total - l - 1);
    SetImageChild(newSeparator, std::uint32_t(rightNumber));
    CopyItemIn(qc.bytes, sep, newSeparator);

    return PageStore(op, p, pc) && PageStore(op, n, nc) && PageStore(op, q, qc);
}

// Puts the emerging item into page p after item r.
bool PutItem(Insertion& ins, std::int32_t p, int s, std::int32_t q, int r, int depth) {
    KeyChange& op = ins.op;
    if (!FetchTreePage(op, p, depth)) return false;
    if (!JournalPageOnce(op, p)) return false;
    const ItemImage u = ins.up;
    {
        // The common case changes the page in place: nothing is called
        // between this fetch and the change.
        std::uint8_t* pb = FetchPage(op.table, p, op.key);
        if (!pb) return false;
        const int count = ItemCount(pb);
        if (count < kMaxItems) {
            MoveItems(pb, r + 1, count, 1);
            CopyItemIn(pb, r + 1, u);
            SetItemCount(pb, count + 1);
            MarkPageDirty(pb);
            ins.rising = false;
            return true;
        }
    }
    PageCopy pc;
    if (!PageLoad(op, p, pc)) return false;
    if (ShiftToNeighbour(ins, p, s, q, r, u, depth)) {
        ins.rising = false;
        return true;
    }
    if (!DbStatus.ok) return false;

    // Split: 31 items stay, the 32nd rises, 31 move to the new page b.
    std::vector<ItemImage> seq;
    seq.reserve(kMaxItems + 1);
    FullSequence(pc, r, u, seq);
    std::int32_t b = 0;
    if (!AllocatePage(op.table, op.key, b)) return false;
    if (!JournalHeaderOnce(op, true)) return false;
    PageCopy bc{};
    SetLeftChild(bc.bytes, ImageChild(seq[kMinItems]));
    SetItems(bc, seq, kMinItems + 1, kMinItems);
    SetItems(pc, seq, 0, kMinItems);
    ins.up = seq[kMinItems];
    SetImageChild(ins.up, std::uint32_t(b));
    ins.rising = true;
    return PageStore(op, b, bc) && PageStore(op, p, pc);
}

bool Insert(Insertion& ins, std::int32_t p, int s, std::int32_t q, int depth) {
    KeyChange& op = ins.op;
    if (p == 0) {
        std::memset(ins.up.bytes, 0, sizeof ins.up.bytes);
        PutI32(ins.up.bytes + kItemRecord, op.record);
        std::memcpy(ins.up.bytes + kItemKey, op.value.Counted(), size_t(op.value.Length()) + 1);
        ins.rising = true;
        return true;
    }
    const std::uint8_t* pb = FetchTreePage(op, p, depth);
    if (!pb) return false;
    int r = 0;
    if (SearchInPage(pb, op.SearchKey(), op.record, op.Dups(), r)) {
        ins.added = false;
        ins.rising = false;
        return true;
    }
    const std::int32_t child = std::int32_t(ChildAt(pb, r));
    if (!Insert(ins, child, r, p, depth + 1)) return false;
    if (!ins.rising) return true;
    return PutItem(ins, p, s, q, r, depth);
}

}  // namespace

void KeyAdd(DbTable* table, KeyNumber key, RecordNumber recordNumber, const KeyString& value) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return UnitGuardRefused(table, UnitStep::keyAdd, key);
    if (!UnitChangeStart(*table, UnitStep::keyAdd, key)) return;
    Insertion ins;
    KeyChange& op = ins.op;
    const bool prepared = KeyChangeBegin(op, table, key, recordNumber, value, true);
    if (prepared) {
        ins.added = true;
        if (Insert(ins, op.d->rootPage, -1, 0, 1) && ins.rising) {
            // The tree grows by one level.
            const std::int32_t oldRoot = op.d->rootPage;
            std::int32_t root = 0;
            if (AllocatePage(table, key, root)) {
                op.d->rootPage = root;
                if (JournalHeaderOnce(op, true)) {
                    PageCopy rc{};
                    SetLeftChild(rc.bytes, std::uint32_t(oldRoot));
                    CopyItemIn(rc.bytes, 1, ins.up);
                    SetItemCount(rc.bytes, 1);
                    PageStore(op, root, rc);
                }
            }
        }
        if (DbStatus.ok) KeyChangeFinish(op, ins.added, 1);
        if (DbStatus.ok && !ins.added) DbStatus.ok = false;
    }
    KeyChangeComplete(op, prepared && op.journaled, DbCode::keyAddRolledBack, DbCode::duplicateKey);
}
