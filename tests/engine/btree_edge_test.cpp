// The edge cases that show the insertion and deletion algorithms: splits,
// shifting into neighbours, borrowing, merging, collapse of the root, reuse
// of freed pages, key lengths and duplicates.
#include <gtest/gtest.h>

#include "tests/engine/btree_fixture.h"
#include "tests/engine/support/fault_injection.h"

using namespace btree_test;
using namespace index_page;

namespace {

class BtreeEdge : public IndexFixture, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        IndexFixture::SetUp();
        t_ = OneKey("Edge", 10, false, GetParam());
        ASSERT_NE(t_, nullptr);
    }
    KeyDescriptor& D() { return t_->descriptors[1]; }
    std::int32_t Root() { return D().rootPage; }
    // Children of the root, leftmost first.
    std::vector<std::int32_t> Children() {
        auto root = Page(t_, 1, Root());
        std::vector<std::int32_t> c;
        for (int r = 0; r <= ItemCount(root.data()); ++r)
            c.push_back(std::int32_t(ChildAt(root.data(), r)));
        return c;
    }
    std::vector<int> ChildCounts() {
        std::vector<int> counts;
        for (auto c : Children()) counts.push_back(Count(t_, 1, c));
        return counts;
    }
    void AddAll(const std::vector<int>& numbers) {
        for (int n : numbers)
            ASSERT_TRUE(Add(t_, 1, n, NumberKey(n))) << n << ": " << DbStatus.code;
    }
    void ExpectSound(size_t entries) {
        auto report = Check(t_, 1);
        EXPECT_TRUE(report.Clean()) << report.Summary();
        EXPECT_EQ(size_t(report.entries), entries);
        EXPECT_EQ(Walk(t_, 1).size(), entries);
    }
    static std::vector<int> Range(int from, int to, int step = 1) {
        std::vector<int> v;
        for (int i = from; i <= to; i += step) v.push_back(i);
        return v;
    }
    // A root with two leaves of 31: keys 10, 20, ..., 630.
    void TwoLeaves() {
        AddAll(Range(10, 630, 10));
        ASSERT_EQ(ChildCounts(), (std::vector<int>{31, 31}));
    }
    DbTable* t_ = nullptr;
};

TEST_P(BtreeEdge, FirstEntryMakesARootLeaf) {
    ASSERT_TRUE(Add(t_, 1, 7, "a"));
    ASSERT_NE(Root(), 0);
    auto root = Page(t_, 1, Root());
    EXPECT_EQ(ItemCount(root.data()), 1);
    EXPECT_EQ(LeftChild(root.data()), 0u);
    EXPECT_EQ(ItemRecord(root.data(), 1), 7);
    EXPECT_EQ(D().entryCount, 1);
}

TEST_P(BtreeEdge, SixtyThirdEntrySplitsTheFullRoot) {
    AddAll(Range(1, 62));
    const std::int32_t oldRoot = Root();
    EXPECT_EQ(Count(t_, 1, oldRoot), 62);
    AddAll({63});
    ASSERT_NE(Root(), oldRoot);
    auto root = Page(t_, 1, Root());
    ASSERT_EQ(ItemCount(root.data()), 1);
    EXPECT_EQ(LeftChild(root.data()), std::uint32_t(oldRoot));
    EXPECT_EQ(ItemRecord(root.data(), 1), 32);  // the middle entry rises
    const std::int32_t right = std::int32_t(ItemChild(root.data(), 1));
    EXPECT_EQ(Count(t_, 1, oldRoot), 31);
    EXPECT_EQ(Count(t_, 1, right), 31);
    EXPECT_EQ(D().highestSlot, 3);
    ExpectSound(63);
}

TEST_P(BtreeEdge, FullLeafShiftsIntoRightNeighbour) {
    struct Case {
        int neighbour;
        int fullEnds;
        int neighbourEnds;
    };
    for (const Case c : {Case{40, 52, 51}, Case{61, 62, 62}}) {
        SCOPED_TRACE(c.neighbour);
        TearDown();
        SetUp();
        TwoLeaves();
        AddAll(Range(640, 640 + 10 * (c.neighbour - 32), 10));  // right leaf to c.neighbour
        AddAll(Range(5, 305, 10));  // 31 more into the left leaf (below 320): 62
        ASSERT_EQ(ChildCounts(), (std::vector<int>{62, c.neighbour}));
        const std::int32_t pages = D().highestSlot;
        // With a cold cache of 8 buffers the three pages (parent, full leaf,
        // neighbour) are read once each and stay in the cache throughout.
        FlushTable(*t_, true);
        ASSERT_TRUE(DbStatus.ok);
        FaultInjector counter;
        AddAll({2});  // one more into the full left leaf
        EXPECT_EQ(counter.Count(FileCall::read), 3);
        EXPECT_EQ(ChildCounts(), (std::vector<int>{c.fullEnds, c.neighbourEnds}));
        EXPECT_EQ(D().highestSlot, pages) << "no split";
        ExpectSound(size_t(62 + c.neighbour + 1 + 1));
    }
}

TEST_P(BtreeEdge, RightmostChildConsultsItsLeftNeighbour) {
    TwoLeaves();
    AddAll(Range(640, 640 + 10 * 30, 10));  // right leaf full: 62
    ASSERT_EQ(ChildCounts(), (std::vector<int>{31, 62}));
    AddAll({5000});
    // The left neighbour held 31: N = 95, it ends with 47 and the right leaf 47.
    EXPECT_EQ(ChildCounts(), (std::vector<int>{47, 47}));
    ExpectSound(31 + 1 + 62 + 1);

    // Both full: the rightmost leaf splits and the root gains an item.
    AddAll(Range(5001, 5015));  // right leaf to 62
    AddAll(Range(1, 141, 10));  // left leaf (below 480) to 62
    ASSERT_EQ(ChildCounts(), (std::vector<int>{62, 62}));
    const std::int32_t pages = D().highestSlot;
    AddAll({6000});
    EXPECT_EQ(ChildCounts(), (std::vector<int>{62, 31, 31}));
    EXPECT_EQ(D().highestSlot, pages + 1);
    ExpectSound(62 + 1 + 62 + 1);
}

TEST_P(BtreeEdge, DeletionBorrowsThenMergesAndCollapsesTheRoot) {
    TwoLeaves();
    AddAll({1000, 1010});  // right leaf 33
    const std::int32_t oldRoot = Root();
    const auto leaves = Children();
    ASSERT_TRUE(Remove(t_, 1, 0, NumberKey(10)));  // left 30, right 33: g = 1
    EXPECT_EQ(ChildCounts(), (std::vector<int>{31, 32}));
    ASSERT_TRUE(Remove(t_, 1, 0, NumberKey(20)));  // g = 1 again
    EXPECT_EQ(ChildCounts(), (std::vector<int>{31, 31}));
    ExpectSound(63 + 2 - 2);
    ASSERT_TRUE(Remove(t_, 1, 0, NumberKey(30)));  // right holds 31: merge
    // The empty root gives way to the merged leaf and returns to the free chain.
    EXPECT_EQ(Root(), leaves[0]);
    EXPECT_EQ(Count(t_, 1, Root()), 62);
    EXPECT_EQ(D().freeCount, 2);
    EXPECT_TRUE(D().freeHead == oldRoot || D().freeHead == leaves[1]);
    ExpectSound(62);
}

TEST_P(BtreeEdge, DeletionBorrowsFromAndMergesIntoTheLeftNeighbour) {
    TwoLeaves();
    AddAll({1, 2, 3, 4});                           // left leaf 35
    ASSERT_TRUE(Remove(t_, 1, 0, NumberKey(630)));  // right 30, left 35: g = 2
    EXPECT_EQ(ChildCounts(), (std::vector<int>{33, 32}));
    ExpectSound(66);
    for (int n : {620, 610}) ASSERT_TRUE(Remove(t_, 1, 0, NumberKey(n)));
    EXPECT_EQ(ChildCounts(), (std::vector<int>{32, 31}));  // borrowed one more
    for (int n : {600, 590}) ASSERT_TRUE(Remove(t_, 1, 0, NumberKey(n)));
    // 31 and 30: the right leaf merges into the left one; the root collapses.
    EXPECT_EQ(Count(t_, 1, Root()), 62);
    ExpectSound(62);
}

TEST_P(BtreeEdge, InnerEntryIsReplacedByItsPredecessor) {
    TwoLeaves();
    AddAll({1, 2});  // left leaf 33 so that no balancing follows
    auto root = Page(t_, 1, Root());
    ASSERT_EQ(ItemRecord(root.data(), 1), 320);
    ASSERT_TRUE(Remove(t_, 1, 0, NumberKey(320)));
    root = Page(t_, 1, Root());
    EXPECT_EQ(ItemRecord(root.data(), 1), 310);  // the last entry of the left subtree
    EXPECT_EQ(ChildCounts(), (std::vector<int>{32, 31}));
    ExpectSound(64);
}

TEST_P(BtreeEdge, LastEntryFreesTheRootAndTheNextAddReusesIt) {
    ASSERT_TRUE(Add(t_, 1, 1, "only"));
    const std::int32_t page = Root();
    ASSERT_TRUE(Remove(t_, 1, 1, "only"));
    EXPECT_EQ(Root(), 0);
    EXPECT_EQ(D().freeHead, page);
    EXPECT_EQ(D().freeCount, 1);
    EXPECT_EQ(D().entryCount, 0);
    ExpectSound(0);
    ASSERT_TRUE(Add(t_, 1, 2, "again"));
    EXPECT_EQ(Root(), page);
    EXPECT_EQ(D().freeHead, -1);
    EXPECT_EQ(D().freeCount, 0);
    EXPECT_EQ(D().highestSlot, 1);
    ExpectSound(1);
}

TEST_P(BtreeEdge, MissingEntriesAndEmptyIndex) {
    EXPECT_FALSE(Remove(t_, 1, 1, "none"));
    EXPECT_EQ(DbStatus.code, DbCode::keyToRemoveNotFound);
    ASSERT_TRUE(Add(t_, 1, 1, "one"));
    EXPECT_FALSE(Remove(t_, 1, 1, "two"));
    EXPECT_EQ(DbStatus.code, DbCode::keyToRemoveNotFound);
    EXPECT_EQ(D().entryCount, 1);
    EXPECT_FALSE(Add(t_, 1, 2, "one"));  // no duplicates: the value alone counts
    EXPECT_EQ(DbStatus.code, DbCode::duplicateKey);
    EXPECT_EQ(D().entryCount, 1);
    EXPECT_TRUE(Remove(t_, 1, 99, "one"));  // any record number removes the value
    ExpectSound(0);
}

INSTANTIATE_TEST_SUITE_P(Journal, BtreeEdge, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "journaled" : "plain"; });

class BtreeKeys : public IndexFixture {};

TEST_F(BtreeKeys, LongKeysAreCutTo100OrRefused) {
    Create("Long", 32, {KeyDescription{100, 0}, KeyDescription{50, 0}});
    DbTable* t = Open("Long", true);
    const std::string text(120, 'x');
    ASSERT_TRUE(Add(t, 1, 1, text));
    auto entries = Walk(t, 1);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].first, std::string(100, 'x'));
    EXPECT_FALSE(Add(t, 2, 1, text));
    EXPECT_EQ(DbStatus.code, DbCode::keyTooLong);
    EXPECT_FALSE(Add(t, 2, 1, std::string(51, 'y')));
    EXPECT_EQ(DbStatus.code, DbCode::keyTooLong);
    EXPECT_EQ(t->descriptors[2].rootPage, 0);
    EXPECT_TRUE(Add(t, 2, 1, std::string(50, 'y')));
}

TEST_F(BtreeKeys, DuplicatesAreOrderedByRecordNumber) {
    DbTable* t = OneKey("Dups", 20, true, true);
    for (RecordNumber r : {12, 5, 9}) ASSERT_TRUE(Add(t, 1, r, "abc"));
    ASSERT_TRUE(Add(t, 1, 1, "abd"));
    ASSERT_TRUE(Add(t, 1, 100, "abb"));
    using E = std::pair<std::string, RecordNumber>;
    EXPECT_EQ(Walk(t, 1),
              (std::vector<E>{{"abb", 100}, {"abc", 5}, {"abc", 9}, {"abc", 12}, {"abd", 1}}));
    EXPECT_FALSE(Add(t, 1, 9, "abc"));  // the same pair again
    EXPECT_EQ(DbStatus.code, DbCode::duplicateKey);
    EXPECT_FALSE(Remove(t, 1, 7, "abc"));  // the exact record number is needed
    EXPECT_EQ(DbStatus.code, DbCode::keyToRemoveNotFound);
    EXPECT_TRUE(Remove(t, 1, 9, "abc"));
    EXPECT_EQ(Walk(t, 1), (std::vector<E>{{"abb", 100}, {"abc", 5}, {"abc", 12}, {"abd", 1}}));
}

TEST_F(BtreeKeys, KeyNumberOutsideTheTableIsRefused) {
    DbTable* t = OneKey("K", 10, false, false);
    for (int key : {0, 2}) {
        EXPECT_FALSE(Add(t, key, 1, "a"));
        EXPECT_EQ(DbStatus.code, DbCode::badKeyNumber);
        EXPECT_FALSE(Remove(t, key, 1, "a"));
        EXPECT_EQ(DbStatus.code, DbCode::badKeyNumber);
    }
}

}  // namespace
