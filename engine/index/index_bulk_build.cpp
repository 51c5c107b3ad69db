// Bottom-up B-tree building and the whole-file index write (see
// index_bulk_build.h).
//
// A level of n items that does not fit one page is cut into
// P = ceil((n + 1) / 63) pages of n - P + 1 items spread evenly (62 - 62 / P
// on average, so never below 31); the P - 1 items between them rise as the
// next level's items, with the P pages as its children. The level that fits
// one page is the root.
#include "engine/index/index_bulk_build.h"

#include <algorithm>
#include <cstring>

#include "engine/index/index_page.h"
#include "engine/status.h"
#include "engine/tables/table_headers.h"

using namespace index_page;

namespace {

constexpr std::size_t kWriteBlock = 1 << 20;

class TreeBuilder {
  public:
    TreeBuilder(std::span<const BulkEntry> entries, int keyLength, BulkTree& tree)
        : entries_(entries),
          keyLength_(keyLength),
          pageLength_(PageLength(keyLength)),
          itemSize_(std::size_t(keyLength) + 9),
          tree_(tree) {}

    void Build() {
        tree_ = BulkTree{};
        tree_.entries = std::int32_t(entries_.size());
        if (entries_.empty()) return;
        tree_.pages.reserve((entries_.size() / (kMaxItems - 1) + 2) * pageLength_);
        std::vector<std::uint32_t> items(entries_.size());
        for (std::size_t i = 0; i < items.size(); ++i) items[i] = std::uint32_t(i);
        std::vector<std::int32_t> children;  // empty at the leaf level
        while (items.size() > std::size_t(kMaxItems)) {
            const std::size_t n = items.size();
            const std::size_t pages = (n + 1 + kMaxItems) / (kMaxItems + 1);
            const std::size_t inPages = n - (pages - 1);
            const std::size_t base = inPages / pages, extra = inPages % pages;
            std::vector<std::uint32_t> risen;
            std::vector<std::int32_t> made;
            risen.reserve(pages - 1);
            made.reserve(pages);
            std::size_t at = 0, child = 0;
            for (std::size_t p = 0; p < pages; ++p) {
                const std::size_t count = base + (p < extra ? 1 : 0);
                made.push_back(
                    PageAdd(&items[at], count, children.empty() ? nullptr : &children[child]));
                at += count;
                child += count + 1;
                if (p + 1 < pages) risen.push_back(items[at++]);
            }
            items = std::move(risen);
            children = std::move(made);
        }
        tree_.root =
            PageAdd(items.data(), items.size(), children.empty() ? nullptr : children.data());
    }

  private:
    // Appends a page of `count` items (entries by index) with children
    // children[0..count] (none for a leaf); returns its number.
    std::int32_t PageAdd(const std::uint32_t* items, std::size_t count,
                         const std::int32_t* children) {
        const std::size_t start = tree_.pages.size();
        tree_.pages.resize(start + pageLength_, 0);
        std::uint8_t* page = tree_.pages.data() + start;
        PutU16(page, std::uint16_t(count));
        PutU32(page + 2, children ? std::uint32_t(children[0]) : 0);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* item = page + kHeaderSize + i * itemSize_;
            const BulkEntry& e = entries_[items[i]];
            PutI32(item + kItemRecord, e.record);
            PutU32(item + kItemChild, children ? std::uint32_t(children[i + 1]) : 0);
            std::memcpy(item + kItemKey, e.key,
                        std::size_t(std::min<int>(e.key[0], keyLength_)) + 1);
        }
        return ++tree_.pageCount;
    }

    std::span<const BulkEntry> entries_;
    int keyLength_;
    std::size_t pageLength_;
    std::size_t itemSize_;
    BulkTree& tree_;
};

}  // namespace

void IndexBulkBuild(std::span<const BulkEntry> entries, int keyLength, BulkTree& tree) {
    TreeBuilder(entries, keyLength, tree).Build();
}

bool IndexBulkWrite(DbFile& file, std::vector<KeyDescriptor>& descriptors,
                    std::span<const BulkTree> trees, std::int32_t rowWidth) {
    const std::size_t width = std::size_t(rowWidth);
    std::int32_t rows = 0;
    for (std::size_t k = 1; k < descriptors.size(); ++k) {
        KeyDescriptor& d = descriptors[k];
        const BulkTree& t = trees[k - 1];
        d.freeHead = -1;
        d.freeCount = 0;
        d.highestSlot = t.pageCount;
        d.rootPage = t.root;
        d.entryCount = t.entries;
        d.headerChanged = false;
        rows = std::max(rows, t.pageCount);
    }
    const std::size_t blockRows = std::max<std::size_t>(1, kWriteBlock / width);
    std::vector<std::uint8_t> block(std::min<std::size_t>(blockRows, std::size_t(rows) + 1) *
                                    width);
    std::fill(block.begin(), block.begin() + std::ptrdiff_t(width), 0);
    for (std::size_t k = 1; k < descriptors.size(); ++k) {
        KeyHeaderBytes h = KeyHeaderEncode(descriptors[k]);
        std::memcpy(block.data() + descriptors[k].column, h.data(), h.size());
    }
    FileWriteAt(file, 0, width, block.data());
    for (std::int32_t first = 1; first <= rows && DbStatus.ok;) {
        const std::int32_t count =
            std::min<std::int32_t>(std::int32_t(blockRows), rows - first + 1);
        std::fill(block.begin(), block.begin() + std::ptrdiff_t(std::size_t(count) * width), 0);
        for (std::int32_t r = 0; r < count; ++r) {
            const std::int32_t page = first + r;
            std::uint8_t* row = block.data() + std::size_t(r) * width;
            for (std::size_t k = 1; k < descriptors.size(); ++k) {
                const BulkTree& t = trees[k - 1];
                if (page > t.pageCount) continue;
                const std::size_t length = std::size_t(descriptors[k].slotLength);
                std::memcpy(row + descriptors[k].column,
                            t.pages.data() + std::size_t(page - 1) * length, length);
            }
        }
        FileWriteAt(file, std::int64_t(first) * rowWidth, std::size_t(count) * width, block.data());
        first += count;
    }
    return DbStatus.ok;
}
