// The index checker (see index_check.h). It reads pages into its own buffers
// (from the cache without touching its order, or from the index file), so it
// changes nothing; every value read is range-checked before it is used.
#include "engine/index/index_check.h"

#include <cstring>
#include <optional>

#include "engine/files/db_file.h"
#include "engine/guard.h"
#include "engine/index/index_page.h"
#include "engine/index/key_compare.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/slot_allocator.h"

using namespace index_page;

namespace {

struct Bound {
    std::vector<std::uint8_t> key;  // counted
    RecordNumber record = 0;
};

struct Checker {
    DbTable* table;
    KeyNumber key;
    const KeyDescriptor& d;
    IndexCheckReport& report;
    std::int32_t pages = 0;          // pages that can be checked: 1..pages
    std::vector<std::uint8_t> seen;  // 0 none, 1 tree, 2 free
    int leafDepth = -1;

    void Problem(std::string text) { report.problems.push_back(std::move(text)); }

    // The page in memory form; false on a read failure (DbStatus set) or a
    // count that cannot be parsed (reported).
    bool Read(std::int32_t page, std::vector<std::uint8_t>& buf) {
        buf.assign(kPageBufferSize, 0);
        if (const std::uint8_t* cached = CachePeek(table, key, page)) {
            std::memcpy(buf.data(), cached, kWorkOffset);
            return true;
        }
        FileReadAt(table->indexFile, SlotOffset(*table, key, page), size_t(d.slotLength),
                   buf.data());
        if (!DbStatus.ok) return false;
        if (ItemCount(buf.data()) > kMaxItems) {
            Problem("page " + std::to_string(page) + ": item count " +
                    std::to_string(ItemCount(buf.data())) + " above 62");
            return false;
        }
        UnpackPage(buf.data(), d.keyLength);
        return true;
    }

    bool Less(const std::uint8_t* a, RecordNumber ra, const std::uint8_t* b, RecordNumber rb) {
        return CompareKeys(a, ra, b, rb, d.duplicatesAllowed) < 0;
    }

    // Checks the subtree of page p, whose entries must lie strictly between
    // the bounds. Returns false only on a read failure.
    bool Subtree(std::int32_t p, int depth, const std::optional<Bound>& low,
                 const std::optional<Bound>& high) {
        const std::string name = "page " + std::to_string(p);
        if (p < 1 || p > pages) {
            Problem(name + ": page number outside 1.." + std::to_string(pages));
            return true;
        }
        if (seen[size_t(p)] != 0) {
            Problem(name + ": reached twice");
            return true;
        }
        seen[size_t(p)] = 1;
        ++report.treePages;
        if (depth > kMaxSearchDepth) {
            Problem(name + ": deeper than 8 levels");
            return true;
        }
        if (depth > report.depth) report.depth = depth;
        std::vector<std::uint8_t> buf;
        if (!Read(p, buf)) return DbStatus.ok;
        const std::uint8_t* pg = buf.data();
        const int count = ItemCount(pg);
        const bool root = depth == 1;
        if (count < 1 || (!root && count < kMinItems)) {
            Problem(name + ": " + std::to_string(count) + " items");
            if (count < 1) return true;
        }
        for (int i = 1; i <= count; ++i) {
            if (ItemKey(pg, i)[0] > d.keyLength) {
                Problem(name + ": item " + std::to_string(i) + " longer than the key length");
                return true;
            }
        }
        report.entries += count;
        // Record numbers start at 1: an entry below that names no record, and
        // in a key with duplicates it sorts before the search that looks for
        // the first entry of its value (record number 0), which then misses it.
        for (int i = 1; i <= count; ++i)
            if (ItemRecord(pg, i) < 1)
                Problem(name + ": item " + std::to_string(i) + " names record number " +
                        std::to_string(ItemRecord(pg, i)));
        for (int i = 1; i < count; ++i)
            if (!Less(ItemKey(pg, i), ItemRecord(pg, i), ItemKey(pg, i + 1), ItemRecord(pg, i + 1)))
                Problem(name + ": items " + std::to_string(i) + " and " + std::to_string(i + 1) +
                        " out of order");
        if (low && !Less(low->key.data(), low->record, ItemKey(pg, 1), ItemRecord(pg, 1)))
            Problem(name + ": first item not after its parent's separator");
        if (high &&
            !Less(ItemKey(pg, count), ItemRecord(pg, count), high->key.data(), high->record))
            Problem(name + ": last item not before its parent's separator");

        const bool leaf = LeftChild(pg) == 0;
        for (int r = 0; r <= count; ++r)
            if ((ChildAt(pg, r) == 0) != leaf) {
                Problem(name + ": leaf and inner children mixed");
                return true;
            }
        if (leaf) {
            if (leafDepth < 0)
                leafDepth = depth;
            else if (leafDepth != depth)
                Problem(name + ": leaf at depth " + std::to_string(depth) + ", others at " +
                        std::to_string(leafDepth));
            return true;
        }
        auto boundOf = [&](int i) {
            Bound b;
            const std::uint8_t* k = ItemKey(pg, i);
            b.key.assign(k, k + k[0] + 1);
            b.record = ItemRecord(pg, i);
            return b;
        };
        for (int r = 0; r <= count; ++r) {
            std::optional<Bound> lo = r == 0 ? low : std::optional<Bound>(boundOf(r));
            std::optional<Bound> hi = r == count ? high : std::optional<Bound>(boundOf(r + 1));
            if (!Subtree(std::int32_t(ChildAt(pg, r)), depth + 1, lo, hi)) return false;
        }
        return true;
    }

    bool FreeChain() {
        std::int32_t p = d.freeHead;
        std::int32_t length = 0;
        while (p != -1) {
            if (p < 1 || p > pages) {
                Problem("free chain: link " + std::to_string(p) + " out of range");
                break;
            }
            if (seen[size_t(p)] == 2) {
                Problem("free chain: cycle at page " + std::to_string(p));
                break;
            }
            if (seen[size_t(p)] == 1) {
                Problem("free chain: page " + std::to_string(p) + " is reachable from the root");
                break;
            }
            seen[size_t(p)] = 2;
            ++length;
            std::uint8_t link[4];
            FileReadAt(table->indexFile, SlotOffset(*table, key, p), 4, link);
            if (!DbStatus.ok) return false;
            p = GetI32(link);
        }
        report.freePages = length;
        if (length != d.freeCount)
            Problem("free chain: " + std::to_string(length) + " pages, free count " +
                    std::to_string(d.freeCount));
        return true;
    }
};

}  // namespace

std::string IndexCheckReport::Summary() const {
    std::string s = std::to_string(entries) + " entries, " + std::to_string(treePages) +
                    " pages, depth " + std::to_string(depth) + ", " + std::to_string(freePages) +
                    " free";
    for (const auto& p : problems) s += "\n  " + p;
    if (!lostPages.empty()) s += "\n  " + std::to_string(lostPages.size()) + " lost pages";
    return s;
}

bool IndexCheck(DbTable* table, KeyNumber key, IndexCheckReport& report) {
    EngineGuard guard(table, key);
    if (!guard.passed()) return false;
    report = IndexCheckReport{};
    const KeyDescriptor& d = table->descriptors[size_t(key)];
    Checker c{table, key, d, report, 0, {}, -1};

    for (int k = 1; k <= table->keyCount; ++k)
        if (table->descriptors[size_t(k)].highestSlot > table->rowCount)
            c.Problem("row count " + std::to_string(table->rowCount) + " below key " +
                      std::to_string(k) + "'s highest page");
    // Only pages that lie inside the file can be examined.
    const std::int64_t size = FileSize(table->indexFile);
    if (!DbStatus.ok) return false;
    const std::int64_t rowsInFile = table->rowWidth > 0 ? size / table->rowWidth : 0;
    // A new page goes into a new row only above the row count, so a row count
    // beyond the file's rows (another key's header claiming pages the file
    // lacks) leaves every key's next page without its row.
    if (table->rowCount > rowsInFile - 1)
        c.Problem("row count " + std::to_string(table->rowCount) + " beyond the file's " +
                  std::to_string(rowsInFile - 1) + " rows");
    std::int64_t pages = d.highestSlot;
    if (pages < 0) pages = 0;
    if (pages > rowsInFile - 1) {
        c.Problem("highest page " + std::to_string(d.highestSlot) + " beyond the file's " +
                  std::to_string(rowsInFile - 1) + " rows");
        pages = rowsInFile > 0 ? rowsInFile - 1 : 0;
    }
    c.pages = std::int32_t(pages);
    c.seen.assign(size_t(pages) + 1, 0);

    if (d.rootPage != 0 && !c.Subtree(d.rootPage, 1, std::nullopt, std::nullopt)) return false;
    if (report.entries != d.entryCount)
        c.Problem("tree holds " + std::to_string(report.entries) + " entries, header says " +
                  std::to_string(d.entryCount));
    if (!c.FreeChain()) return false;
    for (std::int32_t p = 1; p <= c.pages; ++p)
        if (c.seen[size_t(p)] == 0) report.lostPages.push_back(p);
    return true;
}
