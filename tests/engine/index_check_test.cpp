// The index checker finds each kind of damage, and changes nothing.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/btree_fixture.h"

using namespace btree_test;
using namespace index_page;

namespace {

constexpr int kItem = 19;  // key length 10 on disk

class IndexCheckTest : public IndexFixture {
  protected:
    // A root with two leaves (31 and 34 entries) and one free page.
    void SetUp() override {
        IndexFixture::SetUp();
        DbTable* t = OneKey("Chk", 10, false, false);
        for (int n = 10; n <= 630; n += 10) ASSERT_TRUE(Add(t, 1, n, NumberKey(n)));
        for (int n : {1000, 1010, 1020, 1030}) ASSERT_TRUE(Add(t, 1, n, NumberKey(n)));
        std::int32_t spare = 0;
        std::uint8_t* b = AllocatePage(t, 1, spare);
        ASSERT_NE(b, nullptr);
        FreePage(b);
        ASSERT_TRUE(Remove(t, 1, 0, NumberKey(1030)));
        const KeyDescriptor& d = t->descriptors[1];
        root_ = d.rootPage;
        auto rootPage = Page(t, 1, root_);
        left_ = std::int32_t(LeftChild(rootPage.data()));
        right_ = std::int32_t(ItemChild(rootPage.data(), 1));
        free_ = d.freeHead;
        rowWidth_ = t->rowWidth;
        ASSERT_EQ(d.freeCount, 1);
        ASSERT_EQ(Count(t, 1, left_), 31);
        ASSERT_EQ(Count(t, 1, right_), 34);
        IndexCheckReport report = Check(t, 1);
        ASSERT_TRUE(report.Clean()) << report.Summary();
        EXPECT_EQ(report.entries, 66);
        EXPECT_EQ(report.treePages, 3);
        EXPECT_EQ(report.freePages, 1);
        EXPECT_EQ(report.depth, 2);
        Close(t);
        clean_ = ReadFileBytes(Path("Chk.IX"));
    }
    size_t PageAt(std::int32_t p) const { return size_t(p) * size_t(rowWidth_); }
    void Write(const std::vector<std::uint8_t>& bytes) {
        std::ofstream(FileResolveName(Path("Chk.IX"), false), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    static void PutLe(std::vector<std::uint8_t>& b, size_t at, std::int32_t v) {
        PutI32(b.data() + at, v);
    }

    std::int32_t root_ = 0, left_ = 0, right_ = 0, free_ = 0, rowWidth_ = 0;
    std::vector<std::uint8_t> clean_;
};

TEST_F(IndexCheckTest, FindsEveryKindOfDamage) {
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        std::string expected;  // a part of one problem's text
    };
    const Case cases[] = {
        {"two items swapped",
         [&](auto& b) {
             const size_t at = PageAt(left_) + 6;
             std::swap_ranges(b.begin() + long(at), b.begin() + long(at + kItem),
                              b.begin() + long(at + kItem));
         },
         "out of order"},
        {"a leaf below 31 items", [&](auto& b) { b[PageAt(right_)] = 20; }, "20 items"},
        {"an empty root", [&](auto& b) { b[PageAt(root_)] = 0; }, "0 items"},
        {"separator above the right page's first item",
         [&](auto& b) { b[PageAt(root_) + 6 + 8 + 1] = '9'; }, "not after its parent's separator"},
        {"both children the same page", [&](auto& b) { PutLe(b, PageAt(root_) + 6 + 4, left_); },
         "reached twice"},
        {"a child beyond the key's pages", [&](auto& b) { PutLe(b, PageAt(root_) + 6 + 4, 99); },
         "outside"},
        {"a leaf with a child", [&](auto& b) { PutLe(b, PageAt(left_) + 6 + 4, right_); }, "mixed"},
        {"entry count in the header", [&](auto& b) { PutLe(b, 22, 65); }, "header says 65"},
        {"free link out of range", [&](auto& b) { PutLe(b, PageAt(free_), 77); }, "out of range"},
        {"free chain cycle", [&](auto& b) { PutLe(b, PageAt(free_), free_); }, "cycle"},
        {"free count too high", [&](auto& b) { PutLe(b, 4, 2); }, "free count 2"},
        {"free head in the tree", [&](auto& b) { PutLe(b, 0, left_); }, "reachable from the root"},
        {"a key longer than the key length", [&](auto& b) { b[PageAt(left_) + 6 + 8] = 11; },
         "longer than the key length"},
        {"a count that cannot be read", [&](auto& b) { b[PageAt(right_) + 1] = 1; }, "above 62"},
        {"an entry naming record number 0", [&](auto& b) { PutLe(b, PageAt(right_) + 6, 0); },
         "item 1 names record number 0"},
    };
    for (const Case& c : cases) {
        auto bytes = clean_;
        c.damage(bytes);
        Write(bytes);
        DbTable* t = nullptr;
        TableOpen(t, Path("Chk"), false);
        ASSERT_TRUE(DbStatus.ok) << c.what << ": " << DbStatus.code;
        open_.push_back(t);
        IndexCheckReport report;
        EXPECT_TRUE(IndexCheck(t, 1, report)) << c.what;
        EXPECT_FALSE(report.Sound()) << c.what;
        bool matched = false;
        for (const auto& p : report.problems) matched |= p.find(c.expected) != std::string::npos;
        EXPECT_TRUE(matched) << c.what << ": " << report.Summary();
        TableCloseInternal(open_.back(), false);  // closes without writing anything
        open_.back() = nullptr;
        EXPECT_EQ(ReadFileBytes(Path("Chk.IX")), bytes) << c.what << ": the checker wrote";
    }
}

// A key with duplicates whose first entry of a value names a record below 1:
// the entries are still in order, but KeyFind, which looks for the first
// entry of a value with record number 0, lands after that entry and gives
// the second one (9). Such a key must not be called sound.
TEST_F(IndexCheckTest, ReportsARecordNumberBelowOneInAKeyWithDuplicates) {
    DbTable* t = OneKey("Dup", 4, true, false);
    for (RecordNumber r : {1, 2}) ASSERT_TRUE(Add(t, 1, r, "ab"));
    for (RecordNumber r : {6, 9, 12}) ASSERT_TRUE(Add(t, 1, r, "abcd"));
    const std::int32_t root = t->descriptors[1].rootPage;
    const size_t rowWidth = size_t(t->rowWidth);
    Close(t);
    // The root is the only page; item 3 is the first abcd, at 13 bytes an item.
    auto bytes = ReadFileBytes(Path("Dup.IX"));
    const size_t item3 = size_t(root) * rowWidth + 6 + 2 * 13;
    ASSERT_EQ(GetI32(bytes.data() + item3), 6);
    PutLe(bytes, item3, -3);
    std::ofstream(FileResolveName(Path("Dup.IX"), false), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));

    t = Open("Dup", false);
    ASSERT_NE(t, nullptr);
    const auto walk = Walk(t, 1);
    ASSERT_EQ(walk.size(), 5u);
    EXPECT_EQ(walk[2], (std::pair<std::string, RecordNumber>{"abcd", -3}));
    RecordNumber found = 0;
    KeyFind(t, 1, found, KeyString("abcd"));
    ASSERT_TRUE(DbStatus.ok);
    EXPECT_EQ(found, 9) << "the search for the first abcd starts at record number 0";

    IndexCheckReport report = Check(t, 1);
    EXPECT_FALSE(report.Sound()) << report.Summary();
    bool named = false;
    for (const auto& p : report.problems)
        named |= p.find("item 3 names record number -3") != std::string::npos;
    EXPECT_TRUE(named) << report.Summary();
    EXPECT_EQ(report.entries, 5);
}

// Another key's header claims pages beyond the index file's rows: the row
// count follows it, so the next page of this key would get no row of its
// own. The key is not sound although its own tree is.
// An open refuses an index file shorter than its headers count (the table
// needs its rebuild), so the headers are made to count more pages than the
// file holds after the open, as a file cut under an open table would.
TEST_F(IndexCheckTest, ReportsARowCountBeyondTheFileForEveryKey) {
    Create("Two", 32, {KeyDescription{10, 0}, KeyDescription{10, 0}});
    DbTable* t = Open("Two", false);
    ASSERT_TRUE(Add(t, 1, 7, NumberKey(7)));
    Close(t);

    t = Open("Two", false);
    ASSERT_NE(t, nullptr);
    t->descriptors[2].highestSlot = 1000;  // key 2's highest page
    t->rowCount = 1000;
    IndexCheckReport report = Check(t, 1);
    EXPECT_FALSE(report.Sound()) << report.Summary();
    EXPECT_EQ(report.entries, 1);
    bool named = false;
    for (const auto& p : report.problems)
        named |= p.find("row count 1000 beyond the file's 1 rows") != std::string::npos;
    EXPECT_TRUE(named) << report.Summary();
}

TEST_F(IndexCheckTest, ReportsLostPagesAndAShortRowCount) {
    DbTable* t = Open("Chk", false);
    IndexCheckReport report = Check(t, 1);
    ASSERT_TRUE(report.Clean()) << report.Summary();
    // A page taken and never used nor freed is lost.
    std::int32_t p = 0;
    ASSERT_NE(AllocatePage(t, 1, p), nullptr);  // takes the free page
    ASSERT_NE(AllocatePage(t, 1, p), nullptr);  // a new one
    report = Check(t, 1);
    EXPECT_TRUE(report.Sound()) << report.Summary();
    EXPECT_EQ(report.lostPages, (std::vector<std::int32_t>{free_, p}));
    t->rowCount = p - 1;
    report = Check(t, 1);
    EXPECT_FALSE(report.Sound());
    t->rowCount = p;
}

TEST_F(IndexCheckTest, SeesChangesThatAreStillOnlyInTheCache) {
    DbTable* t = Open("Chk", false);
    ASSERT_TRUE(Add(t, 1, 5, NumberKey(5)));  // unjournaled: stays in the cache
    EXPECT_EQ(ReadFileBytes(Path("Chk.IX")), clean_);
    IndexCheckReport report = Check(t, 1);
    EXPECT_TRUE(report.Clean()) << report.Summary();
    EXPECT_EQ(report.entries, 67);
    EXPECT_EQ(ReadFileBytes(Path("Chk.IX")), clean_) << "nothing written by the check";
}

}  // namespace
