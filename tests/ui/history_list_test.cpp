/*
 * Checks the numbered history lists through their free functions: HistoryAdd records a text under
 * a number, and HistoryEntries and HistoryCount read that list back. The lists are shared state
 * that outlives a single test.
 */
#include "ui/history_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ui {
namespace {

using Entries = std::vector<std::string>;

// Clearing on both sides lets each test start with empty lists and leaves nothing behind for
// others in the same process.
class HistoryListTest : public ::testing::Test {
  protected:
    void SetUp() override { HistoryClearAll(); }
    void TearDown() override { HistoryClearAll(); }
};

TEST_F(HistoryListTest, MostRecentFirstWithoutDuplicates) {
    HistoryAdd(110, "Yesterday");
    HistoryAdd(110, "Help!");
    HistoryAdd(110, "Michelle");
    // Adding "Help!" again moves it from second place to the front, so the count stays at 3.
    HistoryAdd(110, "Help!");
    EXPECT_EQ(HistoryEntries(110), (Entries{"Help!", "Michelle", "Yesterday"}));
    EXPECT_EQ(HistoryCount(110), 3u);
}

TEST_F(HistoryListTest, EmptyTextIsNeverRecorded) {
    HistoryAdd(111, "");
    EXPECT_EQ(HistoryCount(111), 0u);
    HistoryAdd(111, "Beatles, The");
    HistoryAdd(111, "");
    EXPECT_EQ(HistoryEntries(111), (Entries{"Beatles, The"}));
}

TEST_F(HistoryListTest, ListsAreSeparateByNumber) {
    HistoryAdd(110, "Name");
    HistoryAdd(200, "Album");
    EXPECT_EQ(HistoryEntries(110), (Entries{"Name"}));
    EXPECT_EQ(HistoryEntries(200), (Entries{"Album"}));
    EXPECT_TRUE(HistoryEntries(112).empty());
}

TEST_F(HistoryListTest, DuplicatesCompareExactly) {
    // Case and trailing blanks make different entries: the list gives back what was typed.
    HistoryAdd(112, "Help");
    HistoryAdd(112, "HELP");
    HistoryAdd(112, "Help ");
    EXPECT_EQ(HistoryEntries(112), (Entries{"Help ", "HELP", "Help"}));
}

TEST_F(HistoryListTest, OldestEntryFallsOffAtCapacity) {
    // The <= adds one entry more than fits, numbered from 0, so only "entry 0" drops out. The
    // numbers keep the texts distinct; equal ones would merge.
    for (size_t i = 0; i <= HistoryCapacity; ++i) HistoryAdd(203, "entry " + std::to_string(i));
    auto entries = HistoryEntries(203);
    // Has to stop the test on a wrong size, as front and back are undefined on an empty vector.
    ASSERT_EQ(entries.size(), HistoryCapacity);
    EXPECT_EQ(entries.front(), "entry " + std::to_string(HistoryCapacity));
    EXPECT_EQ(entries.back(), "entry 1");
}

}  // namespace
}  // namespace ui
