// The page cache: one engine-wide ring of page buffers shared by every key of
// every open table, kept in least-recently-used order.
//
// Invariants:
// - The ring is fixed from EngineStart to EngineStop and holds at least 8
//   buffers. The head is the least recently used buffer and the next victim;
//   the head's older neighbour is the most recently used one.
// - A page is named by (owner, key number, page number); at most one buffer
//   holds a given page. A buffer without owner is free.
// - A buffer holds its page in memory form (stride 109) except inside
//   WritePage with keep packed, after which it is refilled or released.
// - The last 4 bytes of every buffer hold the index of its node.
// - A buffer in the expanded-memory store is addressable only while it is
//   among the four blocks mapped last: callers never keep a buffer address
//   across a call that may fetch another page; they fetch again.
//
// Protocol with the journal (journaled tables):
// - A node carries the journaled mark while its page's before-image, or the
//   relinking entry of a page taken from a free chain, may still be only in
//   memory. WritePage and FreePage commit the journal (keeping its position)
//   before they write into such a page, then clear the marks of that
//   table's nodes: the journal committed covers its own table only, and
//   another table may hold a unit whose entries are still in memory.
// - A failed write-back leaves the page dirty in its buffer, in memory form;
//   a failed read or page-number allocation leaves the buffer free, so that
//   nothing is ever found under a label whose contents were not obtained.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tables/db_table.h"

struct CacheNode {
    CacheNode* older = nullptr;  // towards the least recently used end
    CacheNode* newer = nullptr;  // towards the most recently used end
    DbTable* owner = nullptr;    // none: the buffer is free
    std::int32_t pageNumber = 0;
    std::uint8_t* address = nullptr;  // heap buffer
    std::uint32_t block = 0;          // block handle in the expanded-memory store
    // Where the store last showed the block, good while its mapping epoch is
    // still reachEpoch (0: none).
    std::uint8_t* reachAddress = nullptr;
    int reachPhysical = -1;
    std::uint64_t reachEpoch = 0;
    std::uint16_t keyNumber = 0;
    bool dirty = false;
    bool inExpanded = false;
    bool journaled = false;
    std::unique_ptr<std::uint8_t[]> storage;  // owns a heap buffer
};

// Every owned buffer by its label (table, key number, page number), so that a
// lookup costs the same with 8 buffers, 300 or a cache sized to whole tables:
// per table and key, the nodes by page number. Kept exactly in step with the
// nodes' labels; a table's entry goes when its last buffer is released.
class CacheLabels {
  public:
    CacheNode* Find(const DbTable* owner, int key, std::int32_t page) const {
        for (const TableLabels& t : tables_)
            if (t.owner == owner) {
                const std::vector<CacheNode*>& nodes = t.byKey[std::size_t(key)];
                return std::size_t(page) < nodes.size() ? nodes[std::size_t(page)] : nullptr;
            }
        return nullptr;
    }
    void Set(const DbTable* owner, int key, std::int32_t page, CacheNode* node);
    void Erase(const DbTable* owner, int key, std::int32_t page);
    void Clear() { tables_.clear(); }
    // The number of dirty buffers of a table, kept by the cache as it marks
    // and clears them.
    int Dirty(const DbTable* owner) const {
        for (const TableLabels& t : tables_)
            if (t.owner == owner) return t.dirty;
        return 0;
    }
    void DirtyAdd(const DbTable* owner, int delta) {
        for (TableLabels& t : tables_)
            if (t.owner == owner) t.dirty += delta;
    }

  private:
    struct TableLabels {
        const DbTable* owner = nullptr;
        int count = 0;
        int dirty = 0;
        std::array<std::vector<CacheNode*>, 6> byKey;  // keys 1 to 5
    };
    std::vector<TableLabels> tables_;
};

struct PageCache {
    std::vector<std::unique_ptr<CacheNode>> nodes;  // a buffer's node index points here
    CacheNode* head = nullptr;
    int pageCount = 0;
    int expandedCount = 0;
    CacheLabels labels;
    // The nodes that may carry the journaled mark (some may have lost it).
    std::vector<CacheNode*> journaledNodes;
};

// The engine's one cache.
PageCache& ThePageCache();

// Takes the cache at EngineStart: pages in expanded memory first (at most
// expandedPages), then heap pages (at most 8 in all when minimumHeapPages),
// keeping `reserve` bytes of heap free, with the heap budget's figures.
// Fewer than 8 pages: everything is released and DbStatus gets 10000.
// Returns DbStatus.ok.
bool PageCacheCreate(std::int32_t reserve, bool minimumHeapPages, std::uint16_t expandedPages);
// Gives every buffer and node back (EngineStop); the ring becomes empty.
void PageCacheRelease();
// Pages in all and pages in expanded memory.
int PageCacheCount();
int PageCacheExpandedCount();

// The page number and key number of the page a buffer holds, and its
// journaled mark (set by the journal writer).
std::int32_t BufferPageNumber(const std::uint8_t* buffer);
int BufferKeyNumber(const std::uint8_t* buffer);
void BufferMarkJournaled(std::uint8_t* buffer);

// The buffer holding page p of key k, read from the index file when needed.
// nullptr and a failure in DbStatus when it fails (10190 for a page number
// outside the key's pages or a page whose count or key lengths are damaged).
std::uint8_t* FetchPage(DbTable* table, std::int32_t page, KeyNumber key);
// A new page number for key k and a buffer labelled with it; the contents are
// undefined. nullptr and a failure in DbStatus when it fails.
std::uint8_t* AllocatePage(DbTable* table, KeyNumber key, std::int32_t& page);
void MarkPageDirty(std::uint8_t* buffer);
// Returns the page to its key's free chain and frees the buffer.
void FreePage(std::uint8_t* buffer);
// Writes the used part of the page to the index file.
void WritePage(std::uint8_t* buffer, bool keepPacked);
void FlushTablePages(DbTable& table, bool release);
// FlushTablePages, then every changed key header.
void FlushTable(DbTable& table, bool release);
// Every buffer of the table becomes free, unwritten.
void DropTablePages(DbTable& table);
void ClearJournalMarks();
// The journaled marks of one table's buffers only.
void ClearJournalMarks(const DbTable& table);
// Free buffers move to the least recently used end.
void ReorderCache();

// The node of a buffer (through the index in its last 4 bytes).
CacheNode* CacheNodeOf(const std::uint8_t* buffer);
// The one way to a buffer's memory: the heap address, or the block mapped
// into the page frame (saving the caller's mapping once per operation).
std::uint8_t* CacheReach(CacheNode& node);

// For the rollback: the least recently used buffer, written back first when
// dirty and then made free; nullptr when the write-back fails.
std::uint8_t* CacheTakeVictim();
// Labels a buffer with a page (clean, not journaled) without touching it.
void CacheLabel(std::uint8_t* buffer, DbTable* table, KeyNumber key, std::int32_t page);
// Makes a buffer free.
void CacheDetach(std::uint8_t* buffer);

// The buffer holding a page, if the cache has it, without changing the
// order (the index checker reads through it).
std::uint8_t* CachePeek(const DbTable* table, KeyNumber key, std::int32_t page);
// The nodes from the least to the most recently used (tests, diagnostics).
std::vector<const CacheNode*> CacheOrder();
