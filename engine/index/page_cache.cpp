// The page cache ring: lookup, victims, write-back, flushing and release.
//
// Invariants (see page_cache.h): the ring's head is the next victim; a fetch
// or an allocation makes its buffer the most recently used, so the three or
// four buffers an index step works with are never chosen as victims while the
// cache holds at least 8. Only the used part of a page is written; the
// journal is committed before any page that carries the journaled mark is
// overwritten on disk.
#include "engine/index/page_cache.h"

#include <cstring>

#include "engine/ems/ems_store.h"
#include "engine/engine_state.h"
#include "engine/files/db_file.h"
#include "engine/index/index_page.h"
#include "engine/journal/journal.h"
#include "engine/status.h"
#include "engine/tables/slot_allocator.h"
#include "engine/tables/table_headers.h"
#include "platform/heap/heap_budget.h"

using namespace index_page;

namespace {

PageCache cache;

// Makes a node the most recently used.
void Touch(CacheNode* node) {
    CacheNode* head = cache.head;
    if (node == head->older) return;
    if (node == head) {
        cache.head = head->newer;
        return;
    }
    node->older->newer = node->newer;
    node->newer->older = node->older;
    CacheNode* mru = head->older;
    node->older = mru;
    node->newer = head;
    mru->newer = node;
    head->older = node;
}

// Every change of a node's dirty flag goes through here, so that the count
// of a table's dirty buffers stays exact.
void DirtySet(CacheNode* node, bool dirty) {
    if (node->dirty == dirty) return;
    node->dirty = dirty;
    if (node->owner) cache.labels.DirtyAdd(node->owner, dirty ? 1 : -1);
}

void JournaledSet(CacheNode* node) {
    if (node->journaled) return;
    node->journaled = true;
    cache.journaledNodes.push_back(node);
}

void Unlabel(CacheNode* node) {
    DirtySet(node, false);
    if (node->owner) cache.labels.Erase(node->owner, node->keyNumber, node->pageNumber);
    node->owner = nullptr;
    node->journaled = false;
}

// Gives a free node a label (clean, not journaled). Should another buffer
// still carry that label, it is made free: at most one buffer holds a page.
void Label(CacheNode* node, DbTable* table, int key, std::int32_t page) {
    CacheNode* other = cache.labels.Find(table, key, page);
    if (other != nullptr && other != node) Unlabel(other);
    DirtySet(node, false);
    node->owner = table;
    node->keyNumber = std::uint16_t(key);
    node->pageNumber = page;
    node->journaled = false;
    cache.labels.Set(table, node->keyNumber, page, node);
}

// Offset of page p of key k in the index file.
std::int64_t PageOffset(const DbTable& table, int key, std::int32_t page) {
    return SlotOffset(table, key, page);
}

// Writes back the head if it is dirty; false (and the victim left dirty) when
// that fails. A clean victim is not reached here: the caller reaches it as
// it refills it.
CacheNode* PrepareVictim() {
    CacheNode* victim = cache.head;
    if (victim->owner && victim->dirty) {
        WritePage(CacheReach(*victim), true);
        if (!DbStatus.ok) return nullptr;
    }
    return victim;
}

// Values read from disk are checked before they are used: a count above 62
// or a key longer than the key's length marks the page as damaged.
bool PageSound(const std::uint8_t* buffer, int keyLength) {
    const int count = ItemCount(buffer);
    if (count > kMaxItems) return false;
    for (int i = 1; i <= count; ++i)
        if (ItemKey(buffer, i)[0] > keyLength) return false;
    return true;
}

void LinkNew(CacheNode* node) {
    if (!cache.head) {
        cache.head = node;
        node->older = node->newer = node;
    } else {
        CacheNode* head = cache.head;
        CacheNode* after = head->newer;
        node->older = head;
        node->newer = after;
        head->newer = node;
        after->older = node;
    }
}

constexpr std::int64_t kNodeSize = 25;

// CacheReach, inlined where the cache reaches its buffers on every access.
[[gnu::always_inline]] inline std::uint8_t* Reach(CacheNode& node) {
    if (!node.inExpanded) return node.address;
    if (Engine().cacheInExpanded) ExpandedMappingSaveOnce();
    // A buffer whose block still shows where it did: its address again, as
    // the store's most recently used page, with no call.
    if (node.reachEpoch == EmsMappingEpoch())
        return EmsBlockReached(node.reachPhysical, node.reachAddress);
    std::uint8_t* at = EmsBlockMap(node.block);
    node.reachPhysical = EmsBlockPhysical(node.block);
    node.reachAddress = at;
    node.reachEpoch = node.reachPhysical >= 0 ? EmsMappingEpoch() : 0;
    return at;
}

}  // namespace

void CacheLabels::Set(const DbTable* owner, int key, std::int32_t page, CacheNode* node) {
    TableLabels* t = nullptr;
    for (TableLabels& each : tables_)
        if (each.owner == owner) t = &each;
    if (t == nullptr) {
        tables_.emplace_back();
        t = &tables_.back();
        t->owner = owner;
    }
    std::vector<CacheNode*>& nodes = t->byKey[std::size_t(key)];
    if (std::size_t(page) >= nodes.size()) nodes.resize(std::size_t(page) + 1 + nodes.size() / 2);
    if (nodes[std::size_t(page)] == nullptr) ++t->count;
    nodes[std::size_t(page)] = node;
}

void CacheLabels::Erase(const DbTable* owner, int key, std::int32_t page) {
    for (std::size_t i = 0; i < tables_.size(); ++i) {
        TableLabels& t = tables_[i];
        if (t.owner != owner) continue;
        std::vector<CacheNode*>& nodes = t.byKey[std::size_t(key)];
        if (std::size_t(page) >= nodes.size() || nodes[std::size_t(page)] == nullptr) return;
        nodes[std::size_t(page)] = nullptr;
        // A table without buffers leaves no entry behind: its address may
        // name another table later.
        if (--t.count == 0) tables_.erase(tables_.begin() + long(i));
        return;
    }
}

PageCache& ThePageCache() {
    return cache;
}
int PageCacheCount() {
    return cache.pageCount;
}
int PageCacheExpandedCount() {
    return cache.expandedCount;
}

std::int32_t BufferPageNumber(const std::uint8_t* buffer) {
    return CacheNodeOf(buffer)->pageNumber;
}
int BufferKeyNumber(const std::uint8_t* buffer) {
    return CacheNodeOf(buffer)->keyNumber;
}
void BufferMarkJournaled(std::uint8_t* buffer) {
    JournaledSet(CacheNodeOf(buffer));
}

CacheNode* CacheNodeOf(const std::uint8_t* buffer) {
    const std::uint32_t ref = NodeRef(buffer);
    return cache.nodes[ref].get();
}

std::uint8_t* CacheReach(CacheNode& node) {
    return Reach(node);
}

bool PageCacheCreate(std::int32_t reserveBytes, bool minimumHeapPages,
                     std::uint16_t expandedPages) {
    PageCacheRelease();
    const std::int64_t reserve = reserveBytes;
    const std::int64_t node = heap::Rounded(kNodeSize);
    const std::int64_t page = heap::Rounded(kPageBufferSize);

    auto addNode = [&](std::unique_ptr<CacheNode> n) {
        const std::uint32_t index = std::uint32_t(cache.nodes.size());
        CacheNode* raw = n.get();
        cache.nodes.push_back(std::move(n));
        LinkNew(raw);
        ++cache.pageCount;
        std::uint8_t* buffer = Reach(*raw);
        std::memset(buffer, 0, kPageBufferSize);
        SetNodeRef(buffer, index);
    };

    // Expanded pages first.
    if (expandedPages > 0) {
        while (heap::FreeTotal() > reserve + node && heap::LargestBlock() >= kNodeSize &&
               cache.pageCount < expandedPages) {
            const std::uint32_t block = EmsBlockAllocate(kPageBufferSize);
            if (block == 0) break;
            if (!heap::Take(kNodeSize)) {
                EmsBlockFree(block, kPageBufferSize);
                break;
            }
            auto n = std::make_unique<CacheNode>();
            n->inExpanded = true;
            n->block = block;
            addNode(std::move(n));
        }
    }
    cache.expandedCount = cache.pageCount;

    // Heap pages.
    const int limit = minimumHeapPages ? 8 : 0x7fffffff;
    while (heap::FreeTotal() >= reserve + page + node && heap::LargestBlock() >= page &&
           cache.pageCount < limit) {
        if (!heap::Take(kPageBufferSize)) break;
        if (heap::LargestBlock() < kNodeSize || !heap::Take(kNodeSize)) {
            heap::Give(kPageBufferSize);
            break;
        }
        auto n = std::make_unique<CacheNode>();
        n->storage = std::make_unique<std::uint8_t[]>(kPageBufferSize);
        n->address = n->storage.get();
        addNode(std::move(n));
    }

    if (cache.pageCount < 8) {
        PageCacheRelease();
        StatusFail(DbCode::cacheTooSmall);
        return false;
    }
    return true;
}

void PageCacheRelease() {
    // A store already stopped has given all its memory back with its handles.
    const bool storeUp = cache.expandedCount > 0 && EmsStoreAvailable();
    for (auto& n : cache.nodes) {
        if (n->inExpanded) {
            if (storeUp) EmsBlockFree(n->block, kPageBufferSize);
        } else {
            heap::Give(kPageBufferSize);
        }
        heap::Give(kNodeSize);
    }
    cache.nodes.clear();
    cache.labels.Clear();
    cache.journaledNodes.clear();
    cache.head = nullptr;
    cache.pageCount = 0;
    cache.expandedCount = 0;
}

std::uint8_t* FetchPage(DbTable* table, std::int32_t page, KeyNumber key) {
    const KeyDescriptor& d = table->descriptors[size_t(key)];
    if (page < 1 || page > d.highestSlot) {
        StatusFail(DbCode::tableDamaged);
        return nullptr;
    }
    // The most recently used buffer is asked first (a page fetched again in
    // the same step), then the index of labels.
    CacheNode* mru = cache.head->older;
    CacheNode* node = nullptr;
    if (mru->owner == table && mru->pageNumber == page && mru->keyNumber == key) {
        node = mru;
    } else {
        node = cache.labels.Find(table, key, page);
    }
    if (node) {
        std::uint8_t* buffer = Reach(*node);
        Touch(node);
        return buffer;
    }
    CacheNode* victim = PrepareVictim();
    if (!victim) return nullptr;
    Unlabel(victim);
    std::uint8_t* buffer = Reach(*victim);
    FileReadAt(table->indexFile, PageOffset(*table, key, page), size_t(d.slotLength), buffer);
    if (!DbStatus.ok) return nullptr;
    if (ItemCount(buffer) > kMaxItems) {
        StatusFail(DbCode::tableDamaged);
        return nullptr;
    }
    UnpackPage(buffer, d.keyLength);
    if (!PageSound(buffer, d.keyLength)) {
        StatusFail(DbCode::tableDamaged);
        return nullptr;
    }
    Label(victim, table, key, page);
    Touch(victim);
    return buffer;
}

std::uint8_t* AllocatePage(DbTable* table, KeyNumber key, std::int32_t& page) {
    CacheNode* victim = PrepareVictim();
    if (!victim) return nullptr;
    Unlabel(victim);
    const std::int32_t number = SlotAllocate(*table, key);
    if (!DbStatus.ok) return nullptr;
    const KeyDescriptor& d = table->descriptors[size_t(key)];
    Label(victim, table, key, number);
    // A page taken from a free chain may be written only after the journal
    // entry that restores its link is on disk.
    if (table->journaled && d.lastSlotFromFreeChain) JournaledSet(victim);
    Touch(victim);
    page = number;
    return Reach(*victim);
}

void MarkPageDirty(std::uint8_t* buffer) {
    DirtySet(CacheNodeOf(buffer), true);
}

void WritePage(std::uint8_t* buffer, bool keepPacked) {
    CacheNode* node = CacheNodeOf(buffer);
    DbTable* table = node->owner;
    const KeyDescriptor& d = table->descriptors[node->keyNumber];
    if (table->journaled && node->journaled) {
        if (!JournalCommit(*table, true)) return;
        ClearJournalMarks(*table);
    }
    DirtySet(node, false);
    PackPage(buffer, d.keyLength);
    FileWriteAt(table->indexFile, PageOffset(*table, node->keyNumber, node->pageNumber),
                UsedLength(ItemCount(buffer), d.keyLength), buffer);
    if (!DbStatus.ok) {
        // Keep the change for a later attempt, in memory form.
        UnpackPage(buffer, d.keyLength);
        DirtySet(node, true);
        return;
    }
    if (!keepPacked) UnpackPage(buffer, d.keyLength);
}

void FreePage(std::uint8_t* buffer) {
    CacheNode* node = CacheNodeOf(buffer);
    DbTable* table = node->owner;
    const int key = node->keyNumber;
    const std::int32_t page = node->pageNumber;
    bool commitOk = true;
    // Inside a unit the link is only pending (written at the unit's commit,
    // after the journal), so nothing needs committing here.
    if (table->journaled && node->journaled && !UnitActive(*table)) {
        commitOk = JournalCommit(*table, true);
        if (commitOk) ClearJournalMarks(*table);
    }
    if (commitOk) SlotFree(*table, page, key);
    Unlabel(node);
    ReorderCache();
}

void FlushTablePages(DbTable& table, bool release) {
    if (!cache.head) return;
    if (!release) {
        // The table's dirty buffers, in ring order from the least recently
        // used: found from the most recently used end, where the pages of
        // the operation that changed them stand, so that a flush costs what
        // it writes, not the size of the cache.
        const int wanted = cache.labels.Dirty(&table);
        if (wanted == 0) return;
        std::vector<CacheNode*> dirty;
        CacheNode* node = cache.head->older;
        for (int i = 0; i < cache.pageCount && int(dirty.size()) < wanted; ++i, node = node->older)
            if (node->owner == &table && node->dirty) dirty.push_back(node);
        for (auto it = dirty.rbegin(); it != dirty.rend(); ++it) {
            WritePage(Reach(**it), false);
            if (!DbStatus.ok) return;
        }
        return;
    }
    CacheNode* node = cache.head;
    for (int i = 0; i < cache.pageCount; ++i, node = node->newer) {
        if (node->owner != &table) continue;
        if (node->dirty) {
            WritePage(Reach(*node), release);
            if (!DbStatus.ok) return;
        }
        if (release) Unlabel(node);
    }
    if (release) ReorderCache();
}

void FlushTable(DbTable& table, bool release) {
    FlushTablePages(table, release);
    if (!DbStatus.ok) return;
    for (int k = 1; k <= table.keyCount; ++k) {
        KeyDescriptor& d = table.descriptors[size_t(k)];
        if (!d.headerChanged) continue;
        d.headerChanged = false;
        KeyHeaderWrite(table, k);
        if (!DbStatus.ok) {
            d.headerChanged = true;
            return;
        }
    }
}

void DropTablePages(DbTable& table) {
    for (auto& n : cache.nodes)
        if (n->owner == &table) Unlabel(n.get());
}

void ClearJournalMarks() {
    for (CacheNode* n : cache.journaledNodes) n->journaled = false;
    cache.journaledNodes.clear();
}

void ClearJournalMarks(const DbTable& table) {
    std::vector<CacheNode*>& nodes = cache.journaledNodes;
    std::size_t kept = 0;
    for (CacheNode* n : nodes) {
        if (n->owner == &table) n->journaled = false;
        if (n->journaled) nodes[kept++] = n;
    }
    nodes.resize(kept);
}

void ReorderCache() {
    if (!cache.head) return;
    CacheNode* node = cache.head;
    for (int i = 0; i < cache.pageCount; ++i) {
        CacheNode* next = node->newer;
        if (node->owner) Touch(node);
        node = next;
    }
}

std::uint8_t* CacheTakeVictim() {
    CacheNode* victim = PrepareVictim();
    if (!victim) return nullptr;
    Unlabel(victim);
    return Reach(*victim);
}

void CacheLabel(std::uint8_t* buffer, DbTable* table, KeyNumber key, std::int32_t page) {
    CacheNode* node = CacheNodeOf(buffer);
    Unlabel(node);
    Label(node, table, key, page);
}

void CacheDetach(std::uint8_t* buffer) {
    Unlabel(CacheNodeOf(buffer));
}

std::uint8_t* CachePeek(const DbTable* table, KeyNumber key, std::int32_t page) {
    CacheNode* node = cache.labels.Find(table, key, page);
    return node == nullptr ? nullptr : Reach(*node);
}

std::vector<const CacheNode*> CacheOrder() {
    std::vector<const CacheNode*> order;
    CacheNode* node = cache.head;
    for (int i = 0; i < cache.pageCount; ++i, node = node->newer) order.push_back(node);
    return order;
}
