// The page cache: its allocation at engine start, least-recently-used order,
// victims and write-back, freeing and reordering, the bytes it puts on disk,
// and its answers to damaged pages and free chains.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "engine/tables/slot_allocator.h"
#include "tests/engine/btree_fixture.h"
#include "tests/engine/support/engine_test_kit.h"
#include "tests/engine/support/fault_injection.h"

using namespace btree_test;
using namespace index_page;

namespace {

class Cache : public IndexFixture {
  protected:
    // A table without journal whose key 1 (length 10) has `pages` pages, each
    // holding one item whose record number is the page number.
    DbTable* TableWithPages(const std::string& name, int pages, int keys = 1) {
        std::vector<KeyDescription> k(size_t(keys), KeyDescription{10, 0});
        Create(name, 32, k);
        DbTable* t = Open(name, false);
        for (int key = 1; key <= keys; ++key)
            for (int i = 0; i < pages; ++i) {
                std::int32_t p = 0;
                std::uint8_t* b = AllocatePage(t, key, p);
                EXPECT_NE(b, nullptr);
                if (!b) return t;
                FillPage(b, p);
                MarkPageDirty(b);
            }
        FlushTable(*t, true);
        EXPECT_TRUE(DbStatus.ok);
        return t;
    }
    static void FillPage(std::uint8_t* b, std::int32_t p) {
        std::memset(b, 0, kWorkOffset);
        SetItemCount(b, 1);
        PutI32(Item(b, 1) + kItemRecord, p);
        Item(b, 1)[kItemKey] = 1;
        Item(b, 1)[kItemKey + 1] = std::uint8_t('A' + p % 26);
    }
    // Page numbers of the owned buffers from least to most recently used;
    // 0 stands for a free buffer.
    static std::vector<std::int32_t> Order() {
        std::vector<std::int32_t> out;
        for (const CacheNode* n : CacheOrder()) out.push_back(n->owner ? n->pageNumber : 0);
        return out;
    }
    void Fetch(DbTable* t, std::initializer_list<std::int32_t> pages, int key = 1) {
        for (auto p : pages) ASSERT_NE(FetchPage(t, p, key), nullptr) << p << ": " << DbStatus.code;
    }
    std::vector<std::uint8_t> IndexBytes(const std::string& name) {
        return ReadFileBytes(Path(name + ".IX"));
    }
};

TEST_F(Cache, StartTakesEightPagesWithTheFlag) {
    EXPECT_EQ(PageCacheCount(), 8);
    EXPECT_EQ(PageCacheExpandedCount(), 0);
    for (const CacheNode* n : CacheOrder()) EXPECT_EQ(n->owner, nullptr);
}

TEST_F(Cache, StartAccountsTheHeapExactly) {
    EngineStop();
    struct Case {
        std::int64_t freeHeap;
        std::int32_t reserve;
        int pages;  // 0: fails with 10000
    };
    const std::int64_t page = 6776 + 32;  // a buffer and its node, rounded to 8
    const Case cases[] = {
        {20000 + 8 * page, kMinimumHeapPagesFlag + 20000, 8},
        {100000000, kMinimumHeapPagesFlag + 20000, 8},  // the flag caps at 8
        {20000 + 8 * page - 1, kMinimumHeapPagesFlag + 20000, 0},
        {20000 + 12 * page, 20000, 12},  // no flag: until the reserve would be touched
        {20000 + 12 * page - 1, 20000, 11},
        {20000 + 7 * page + 6000, 20000, 0},
    };
    for (const Case& c : cases) {
        heap::BudgetReset();
        heap::BudgetSet(c.freeHeap);
        EngineStart(c.reserve, 0);
        if (c.pages == 0) {
            EXPECT_EQ(DbStatus.code, DbCode::cacheTooSmall) << c.freeHeap;
            EXPECT_EQ(heap::FreeTotal(), c.freeHeap) << "everything given back";
            EXPECT_EQ(PageCacheCount(), 0);
            continue;
        }
        ASSERT_TRUE(DbStatus.ok) << c.freeHeap << ": " << DbStatus.code;
        EXPECT_EQ(PageCacheCount(), c.pages) << c.freeHeap;
        EXPECT_EQ(heap::FreeTotal(), c.freeHeap - c.pages * page);
        EngineStop();
        EXPECT_EQ(heap::FreeTotal(), c.freeHeap) << "released at stop";
    }
    heap::BudgetReset();
    StartEngine(kMinimumHeapPagesFlag + 20000);
}

TEST_F(Cache, LeastRecentlyUsedOrder) {
    DbTable* t = TableWithPages("Lru", 10);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>(8, 0))) << "a releasing flush frees all";
    Fetch(t, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    Fetch(t, {3});  // from the middle to the most recent end
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{1, 2, 4, 5, 6, 7, 8, 3}));
    Fetch(t, {1});  // the head: the head simply advances
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{2, 4, 5, 6, 7, 8, 3, 1}));
    Fetch(t, {1});  // already the most recent: nothing changes
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{2, 4, 5, 6, 7, 8, 3, 1}));
    Fetch(t, {9});  // the head is the victim
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{4, 5, 6, 7, 8, 3, 1, 9}));
    const std::uint8_t* b = FetchPage(t, 2, 1);  // read again from disk
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ItemRecord(b, 1), 2);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{5, 6, 7, 8, 3, 1, 9, 2}));
}

TEST_F(Cache, DirtyVictimIsWrittenBackBeforeReuse) {
    DbTable* t = TableWithPages("Victim", 9);
    std::uint8_t* b = FetchPage(t, 1, 1);
    ASSERT_NE(b, nullptr);
    PutI32(Item(b, 1) + kItemRecord, 4242);
    MarkPageDirty(b);
    const std::int64_t at = t->rowWidth + t->descriptors[1].column;
    EXPECT_NE(LeI32(IndexBytes("Victim"), size_t(at + 6)), 4242) << "still only in the cache";
    Fetch(t, {2, 3, 4, 5, 6, 7, 8});
    EXPECT_NE(LeI32(IndexBytes("Victim"), size_t(at + 6)), 4242);
    Fetch(t, {9});  // page 1 is the victim
    EXPECT_EQ(CachePeek(t, 1, 1), nullptr);
    EXPECT_EQ(LeI32(IndexBytes("Victim"), size_t(at + 6)), 4242);
    b = FetchPage(t, 1, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ItemRecord(b, 1), 4242);
}

TEST_F(Cache, FreePageMovesTheBufferToTheLeastRecentEnd) {
    DbTable* t = TableWithPages("Free", 8);
    Fetch(t, {1, 2, 3, 4, 5, 6, 7, 8});
    std::uint8_t* b = FetchPage(t, 4, 1);
    FreePage(b);
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{0, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(t->descriptors[1].freeHead, 4);
    EXPECT_EQ(t->descriptors[1].freeCount, 1);
    // The link -1 is on disk in the page's first 4 bytes.
    const auto bytes = IndexBytes("Free");
    EXPECT_EQ(LeI32(bytes, size_t(4 * t->rowWidth + t->descriptors[1].column)), -1);
    // A second page freed links to the first.
    FreePage(FetchPage(t, 6, 1));
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(LeI32(IndexBytes("Free"), size_t(6 * t->rowWidth + t->descriptors[1].column)), 4);
    EXPECT_EQ(t->descriptors[1].freeHead, 6);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{0, 0, 1, 2, 3, 5, 7, 8}));
    std::int32_t first = 0;
    ASSERT_NE(AllocatePage(t, 1, first), nullptr);
    EXPECT_EQ(first, 6);  // last in, first out
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{0, 1, 2, 3, 5, 7, 8, 6}));
    // The freed buffer is reused before every buffer that holds a page.
    std::int32_t p = 0;
    ASSERT_NE(AllocatePage(t, 1, p), nullptr);
    EXPECT_EQ(p, 4);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{1, 2, 3, 5, 7, 8, 6, 4}));
}

TEST_F(Cache, ReorderGathersFreeBuffersAndKeepsTheOrderOfTheRest) {
    DbTable* a = TableWithPages("A", 4);
    DbTable* b = TableWithPages("B", 4);
    Fetch(a, {1});
    Fetch(b, {1});
    Fetch(a, {2});
    Fetch(b, {2});
    Fetch(a, {3});
    Fetch(b, {3});
    Fetch(a, {4});
    Fetch(b, {4});
    FlushTable(*a, true);  // a's buffers become free, b's keep their order
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{0, 0, 0, 0, 1, 2, 3, 4}));
    for (const CacheNode* n : CacheOrder()) {
        if (n->owner) {
            EXPECT_EQ(n->owner, b);
        }
    }
    ReorderCache();
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{0, 0, 0, 0, 1, 2, 3, 4}));
}

TEST_F(Cache, SamePageNumberInTwoKeysOrTablesUsesTwoBuffers) {
    DbTable* a = TableWithPages("Two", 2, 2);
    DbTable* b = TableWithPages("Other", 2);
    Fetch(a, {1}, 1);
    Fetch(a, {1}, 2);
    Fetch(b, {1}, 1);
    EXPECT_EQ(Order(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1, 1, 1}));
    std::set<const std::uint8_t*> buffers = {CachePeek(a, 1, 1), CachePeek(a, 2, 1),
                                             CachePeek(b, 1, 1)};
    EXPECT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers.count(nullptr), 0u);
}

TEST_F(Cache, PagesOnDiskArePackedAndOnlyTheirUsedPartIsWritten) {
    Create("Packed", 32, {KeyDescription{10, 0}, KeyDescription{100, 0}});
    DbTable* t = Open("Packed", true);
    for (int i = 3; i >= 1; --i)
        ASSERT_TRUE(Add(t, 1, 100 + i, std::string(size_t(i), char('a' + i))));
    ASSERT_TRUE(Add(t, 2, 7, "xyz"));
    const auto bytes = IndexBytes("Packed");
    const std::int32_t w = t->rowWidth;
    ASSERT_EQ(w, 1184 + 6764);
    ASSERT_EQ(bytes.size(), size_t(2 * w));
    // Key 1, page 1: count 3, leftmost 0, items of 19 bytes: record, child, key.
    const std::vector<std::uint8_t> page1 = {
        3,   0, 0, 0, 0, 0,                                               // header
        101, 0, 0, 0, 0, 0, 0, 0, 1, 'b', 0,   0,   0, 0, 0, 0, 0, 0, 0,  // "b" #101
        102, 0, 0, 0, 0, 0, 0, 0, 2, 'c', 'c', 0,   0, 0, 0, 0, 0, 0, 0,  // "cc" #102
        103, 0, 0, 0, 0, 0, 0, 0, 3, 'd', 'd', 'd', 0, 0, 0, 0, 0, 0, 0,  // "ddd" #103
    };
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + w, bytes.begin() + w + 63), page1);
    // Nothing behind the used part was written: the rest of the slot is zero.
    for (int i = 63; i < 1184; ++i) ASSERT_EQ(bytes[size_t(w + i)], 0) << i;
    // Key 2 (length 100) in its column of the same row, memory form unchanged.
    const size_t at = size_t(w + 1184);
    EXPECT_EQ(LeU16(bytes, at), 1);
    EXPECT_EQ(LeI32(bytes, at + 6), 7);
    EXPECT_EQ(bytes[at + 14], 3);
    EXPECT_EQ(std::string(bytes.begin() + long(at) + 15, bytes.begin() + long(at) + 18), "xyz");
    // Key headers in row 0: root 1, highest 1, entries 3 and 1.
    EXPECT_EQ(LeI32(bytes, 8), 1);
    EXPECT_EQ(LeI32(bytes, 16), 1);
    EXPECT_EQ(LeI32(bytes, 22), 3);
    EXPECT_EQ(LeI32(bytes, 1184 + 22), 1);
}

TEST_F(Cache, NewPageBeyondTheRowCountAppendsOneZeroRow) {
    Create("Song", 157, {KeyDescription{100, 0}, KeyDescription{50, 1}, KeyDescription{50, 1}});
    DbTable* t = Open("Song", true);
    const size_t w = 6764 + 3664 + 3664;
    ASSERT_EQ(IndexBytes("Song").size(), w);
    ASSERT_TRUE(Add(t, 2, 1, "artist"));  // key 2 needs page 1: a whole row
    EXPECT_EQ(IndexBytes("Song").size(), 2 * w);
    EXPECT_EQ(t->rowCount, 1);
    ASSERT_TRUE(Add(t, 3, 1, "album"));  // key 3 takes the same row without growing it
    ASSERT_TRUE(Add(t, 1, 1, "name"));
    EXPECT_EQ(IndexBytes("Song").size(), 2 * w);
    EXPECT_EQ(t->rowCount, 1);
    // A slot of a new row reads as a page with count 0 until it is written.
    std::int32_t p = 0;
    TableClose(open_.back());
    open_.back() = nullptr;
    t = Open("Song", false);
    for (int i = 0; i < 2; ++i) ASSERT_NE(AllocatePage(t, 3, p), nullptr);
    EXPECT_EQ(p, 3);
    EXPECT_EQ(IndexBytes("Song").size(), 4 * w);
    const auto bytes = IndexBytes("Song");
    EXPECT_EQ(LeU16(bytes, 3 * w + 6764 + 3664), 0);
    EXPECT_EQ(LeU16(bytes, 3 * w), 0);
}

TEST_F(Cache, DamagedPagesAndChainsAreRefused) {
    DbTable* t = TableWithPages("Bad", 3);
    const size_t at = size_t(2 * t->rowWidth + t->descriptors[1].column);
    auto bytes = IndexBytes("Bad");
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const Case pageCases[] = {
        {"count 63", [&](auto& b) { b[at] = 63; }},
        {"count 65535", [&](auto& b) { b[at] = 0xff, b[at + 1] = 0xff; }},
        {"key longer than the key length", [&](auto& b) { b[at + 6 + 8] = 11; }},
    };
    for (const Case& c : pageCases) {
        auto damaged = bytes;
        c.damage(damaged);
        btree_test::IndexFixture::Close(t);
        std::ofstream(FileResolveName(Path("Bad.IX"), false), std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), long(damaged.size()));
        t = Open("Bad", false);
        EXPECT_EQ(FetchPage(t, 2, 1), nullptr) << c.what;
        EXPECT_EQ(DbStatus.code, DbCode::tableDamaged) << c.what;
        EXPECT_EQ(CachePeek(t, 1, 2), nullptr) << c.what << ": not found under its label";
        StatusReset();
        EXPECT_NE(FetchPage(t, 1, 1), nullptr) << c.what << ": other pages still readable";
    }
    // Page numbers outside the key's pages are never read.
    for (std::int32_t p : {0, -1, 4, 1 << 30}) {
        StatusReset();
        EXPECT_EQ(FetchPage(t, p, 1), nullptr) << p;
        EXPECT_EQ(DbStatus.code, DbCode::tableDamaged) << p;
    }
    // A damaged free chain: head or link out of range.
    KeyDescriptor& d = t->descriptors[1];
    const KeyDescriptor saved = d;
    for (std::int32_t head : {0, 4, -7}) {
        d.freeHead = head;
        d.freeCount = 1;
        std::int32_t p = 99;
        StatusReset();
        EXPECT_EQ(AllocatePage(t, 1, p), nullptr) << head;
        EXPECT_EQ(DbStatus.code, DbCode::freeChainDamaged) << head;
        EXPECT_EQ(d.freeHead, head);
        EXPECT_EQ(d.highestSlot, saved.highestSlot);
    }
    d = saved;
    StatusReset();
}

TEST_F(Cache, FailedTransfersNeverLeaveAWrongLabel) {
    DbTable* t = TableWithPages("Fail", 9);
    // A failed write-back keeps the change, dirty, in memory form.
    std::uint8_t* b = FetchPage(t, 1, 1);
    ASSERT_NE(b, nullptr);
    PutI32(Item(b, 1) + kItemRecord, 777);
    MarkPageDirty(b);
    Fetch(t, {2, 3, 4, 5, 6, 7, 8});
    {
        FaultInjector faults;
        faults.FailCall(FileCall::write, 1, ENOSPC);
        EXPECT_EQ(FetchPage(t, 9, 1), nullptr);
        EXPECT_EQ(DbStatus.code, DbCode::writeShort);
    }
    StatusReset();
    const std::uint8_t* kept = CachePeek(t, 1, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(CacheNodeOf(kept)->dirty);
    EXPECT_EQ(ItemRecord(kept, 1), 777);
    EXPECT_EQ(CachePeek(t, 1, 9), nullptr);
    // A failed read leaves the victim free, labelled with nothing.
    FlushTable(*t, false);
    ASSERT_TRUE(DbStatus.ok);
    {
        FaultInjector faults;
        faults.FailCall(FileCall::read, 1, EIO);
        EXPECT_EQ(FetchPage(t, 9, 1), nullptr);
    }
    StatusReset();
    EXPECT_EQ(CachePeek(t, 1, 9), nullptr);
    EXPECT_EQ(CachePeek(t, 1, 1), nullptr) << "the victim's old page is gone too";
    const std::uint8_t* again = FetchPage(t, 1, 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ItemRecord(again, 1), 777) << "the change reached the disk with the flush";
}

// A flush that keeps the buffers writes exactly its table's dirty pages, from
// the least to the most recently used, however many buffers lie between;
// a write that fails stops it and leaves that page and the rest dirty for
// the next flush.
TEST_F(Cache, FlushWritesItsTablesDirtyPagesInRingOrder) {
    DbTable* a = TableWithPages("FlushA", 6);
    DbTable* b = TableWithPages("FlushB", 6);
    Fetch(a, {1, 2});
    Fetch(b, {1});
    Fetch(a, {3, 4});
    Fetch(b, {2});
    Fetch(a, {5});
    for (auto [t, p] : {std::pair{a, 4}, {b, 1}, {a, 1}, {a, 5}, {b, 2}}) {
        std::uint8_t* buffer = CachePeek(t, 1, p);
        ASSERT_NE(buffer, nullptr);
        PutI32(Item(buffer, 1) + kItemRecord, 1000 + p);
        MarkPageDirty(buffer);
    }
    std::vector<std::int32_t> written;
    auto pageOf = [](const DbTable* t, off_t offset) {
        return std::int32_t((offset - t->descriptors[1].column) / t->rowWidth);
    };
    FileServices services = FileServicesActive();
    FileServices inner = services;
    int failAt = 2;  // the second write fails
    services.pwrite = [&](int fd, const void* buffer, std::size_t n, off_t offset) -> ssize_t {
        if (fd == a->indexFile.handle) {
            written.push_back(pageOf(a, offset));
            if (--failAt == 0) {
                errno = EIO;
                return -1;
            }
        }
        return inner.pwrite(fd, buffer, n, offset);
    };
    {
        FileServicesScope scope(services);
        FlushTable(*a, false);
        EXPECT_FALSE(DbStatus.ok);
        StatusReset();
        EXPECT_EQ(written, (std::vector<std::int32_t>{1, 4}));
        EXPECT_TRUE(CacheNodeOf(CachePeek(a, 1, 4))->dirty);
        EXPECT_TRUE(CacheNodeOf(CachePeek(a, 1, 5))->dirty);
        written.clear();
        FlushTable(*a, false);
        ASSERT_TRUE(DbStatus.ok);
        EXPECT_EQ(written, (std::vector<std::int32_t>{4, 5}));
        written.clear();
        FlushTable(*a, false);  // nothing dirty is left
        EXPECT_TRUE(written.empty());
    }
    for (std::int32_t p : {1, 4, 5}) EXPECT_FALSE(CacheNodeOf(CachePeek(a, 1, p))->dirty) << p;
    for (std::int32_t p : {1, 2}) EXPECT_TRUE(CacheNodeOf(CachePeek(b, 1, p))->dirty) << p;
    FlushTable(*b, true);
    ASSERT_TRUE(DbStatus.ok);
    const std::int64_t at = b->rowWidth * 2 + b->descriptors[1].column;
    EXPECT_EQ(LeI32(IndexBytes("FlushB"), size_t(at + 6)), 1002);
}

TEST_F(Cache, JournaledKeyAddMakesThreeCommitsAndLeavesNoDirtyBuffer) {
    DbTable* t = OneKey("Three", 20, false, true);
    for (int i = 0; i < 70; ++i) {
        FaultInjector counter;
        ASSERT_TRUE(Add(t, 1, i + 1, NumberKey(i)));
        EXPECT_EQ(counter.Count(FileCall::commit), 3) << "entry " << i;
    }
    for (const CacheNode* n : CacheOrder()) {
        EXPECT_FALSE(n->dirty);
        EXPECT_FALSE(n->journaled);
    }
    EXPECT_EQ(ReadFileBytes(Path("Three.DIA")).size(), 1u);
}

}  // namespace
