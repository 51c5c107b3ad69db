// Search and navigation: the shared current position of a key, its state
// after running off an end, after a failed find, and after a change of the
// tree made the path not valid.
#include <gtest/gtest.h>

#include "tests/engine/btree_fixture.h"

using namespace btree_test;

namespace {

class KeySearchTest : public IndexFixture {
  protected:
    // Key 1 unique (length 20), key 2 with duplicates (length 20).
    void SetUp() override {
        IndexFixture::SetUp();
        Create("Nav", 32, {KeyDescription{20, 0}, KeyDescription{20, 1}});
        t_ = Open("Nav", true);
        ASSERT_NE(t_, nullptr);
    }
    // The entry after (before) the current one as "value#record", or the code.
    std::string Next(int key, RecordNumber r = 0, const std::string& v = "") {
        KeyString k(v);
        KeyNext(t_, key, r, k);
        return DbStatus.ok ? k.Text() + "#" + std::to_string(r) : std::to_string(DbStatus.code);
    }
    std::string Prev(int key, RecordNumber r = 0, const std::string& v = "") {
        KeyString k(v);
        KeyPrev(t_, key, r, k);
        return DbStatus.ok ? k.Text() + "#" + std::to_string(r) : std::to_string(DbStatus.code);
    }
    std::string Find(int key, const std::string& v) {
        RecordNumber r = -1;
        KeyFind(t_, key, r, KeyString(v));
        return DbStatus.ok ? std::to_string(r)
                           : std::to_string(DbStatus.code) + "/" + std::to_string(r);
    }
    std::string Search(int key, const std::string& v) {
        RecordNumber r = -1;
        KeyString k(v);
        KeySearch(t_, key, r, k);
        return DbStatus.ok ? k.Text() + "#" + std::to_string(r)
                           : std::to_string(DbStatus.code) + "/" + k.Text();
    }
    std::string Near(int key, const std::string& v, RecordNumber r, int direction) {
        KeyString k(v);
        KeyFindNear(t_, key, r, k, std::int16_t(direction));
        return DbStatus.ok ? k.Text() + "#" + std::to_string(r) : std::to_string(DbStatus.code);
    }
    DbTable* t_ = nullptr;
};

TEST_F(KeySearchTest, EmptyIndex) {
    EXPECT_EQ(Find(1, "a"), "10200/0");
    EXPECT_EQ(Search(1, "a"), "10210/a");
    EXPECT_EQ(Next(1), "10250");
    EXPECT_EQ(Prev(1), "10260");
    EXPECT_EQ(Near(1, "a", 1, 1), "10250");
    EXPECT_EQ(Near(1, "a", 1, -1), "10260");
    EXPECT_EQ(Near(1, "a", 1, 0), "10270");
}

TEST_F(KeySearchTest, DuplicatesFindTheFirstAndStepThroughTheRest) {
    for (auto [v, r] : std::vector<std::pair<std::string, int>>{
             {"abb", 3}, {"abc", 12}, {"abc", 5}, {"abc", 9}, {"abd", 1}})
        ASSERT_TRUE(Add(t_, 2, r, v));
    EXPECT_EQ(Find(2, "abc"), "5");
    EXPECT_EQ(Next(2), "abc#9");
    EXPECT_EQ(Next(2), "abc#12");
    EXPECT_EQ(Next(2), "abd#1");
    EXPECT_EQ(Find(2, "abc"), "5");
    EXPECT_EQ(Prev(2), "abb#3");  // the greatest entry below abc
    // A failed find in a key with duplicates has stepped onto the next value.
    EXPECT_EQ(Find(2, "abbz"), "10200/5");  // the record number follows the step
    EXPECT_EQ(Next(2), "abc#9");
    EXPECT_EQ(Search(2, "abc"), "abc#5");  // the first duplicate
    EXPECT_EQ(Near(2, "abc", 9, 0), "abc#9");
    EXPECT_EQ(Near(2, "abc", 7, 1), "abc#9");
    EXPECT_EQ(Near(2, "abc", 7, -1), "abc#5");
    EXPECT_EQ(Near(2, "abc", 7, 0), "10270");
}

TEST_F(KeySearchTest, SearchAndFindInAUniqueKey) {
    for (auto [v, r] : std::vector<std::pair<std::string, int>>{{"abc", 4}, {"b", 8}, {"c", 2}})
        ASSERT_TRUE(Add(t_, 1, r, v));
    EXPECT_EQ(Search(1, "ab"), "abc#4");  // at or after, and the key variable receives it
    EXPECT_EQ(Search(1, "b"), "b#8");
    EXPECT_EQ(Search(1, "d"), "10210/d");  // beyond the last: the variable keeps its value
    EXPECT_EQ(Find(1, "b"), "8");
    // A failed find leaves the position before the searched value.
    EXPECT_EQ(Find(1, "bb"), "10200/0");
    EXPECT_EQ(Next(1), "c#2");
    EXPECT_EQ(Find(1, "a"), "10200/0");
    EXPECT_EQ(Next(1), "abc#4");
    // A wrong record number does not matter without duplicates.
    EXPECT_EQ(Near(1, "b", 999, 0), "b#8");
}

TEST_F(KeySearchTest, RunningOffAnEndRestartsFromTheOtherEnd) {
    for (int i = 1; i <= 200; ++i) ASSERT_TRUE(Add(t_, 1, i, NumberKey(i)));
    EXPECT_EQ(Find(1, NumberKey(200)), "200");
    EXPECT_EQ(Next(1), "10250");
    EXPECT_EQ(Next(1), NumberKey(1) + "#1");
    EXPECT_EQ(Prev(1), "10260");
    EXPECT_EQ(Prev(1), NumberKey(200) + "#200");
    EXPECT_EQ(Prev(1), NumberKey(199) + "#199");
    // Stepping across page boundaries in both directions.
    EXPECT_EQ(Find(1, NumberKey(31)), "31");
    for (int i = 32; i <= 100; ++i) ASSERT_EQ(Next(1), NumberKey(i) + "#" + std::to_string(i));
    for (int i = 99; i >= 1; --i) ASSERT_EQ(Prev(1), NumberKey(i) + "#" + std::to_string(i));
    EXPECT_EQ(Prev(1), "10260");
}

TEST_F(KeySearchTest, AChangeInvalidatesOnlyThatKeysPath) {
    for (int i = 1; i <= 100; ++i) {
        ASSERT_TRUE(Add(t_, 1, i, NumberKey(i)));
        ASSERT_TRUE(Add(t_, 2, i, NumberKey(i % 10)));
    }
    EXPECT_EQ(Find(1, NumberKey(40)), "40");
    EXPECT_EQ(Find(2, NumberKey(3)), "3");
    ASSERT_TRUE(Remove(t_, 1, 40, NumberKey(40)));  // the current entry goes
    EXPECT_FALSE(t_->descriptors[1].searchPath.valid);
    EXPECT_TRUE(t_->descriptors[2].searchPath.valid);
    // The caller passes the entry it received last and continues from there.
    EXPECT_EQ(Next(1, 40, NumberKey(40)), NumberKey(41) + "#41");
    EXPECT_EQ(Next(2, 999, "ignored"), NumberKey(3) + "#13") << "key 2 kept its position";
    ASSERT_TRUE(Remove(t_, 1, 41, NumberKey(41)));
    EXPECT_EQ(Prev(1, 41, NumberKey(41)), NumberKey(39) + "#39");
    EXPECT_EQ(Near(1, NumberKey(40), 40, 1), NumberKey(42) + "#42");
    EXPECT_EQ(Near(1, NumberKey(40), 40, -1), NumberKey(39) + "#39");
    // An addition makes the path search again, from the caller's entry.
    EXPECT_EQ(Find(1, NumberKey(50)), "50");
    ASSERT_TRUE(Add(t_, 1, 40, NumberKey(40)));
    EXPECT_EQ(Prev(1, 50, NumberKey(50)), NumberKey(49) + "#49");
    EXPECT_EQ(Next(1), NumberKey(50) + "#50");
}

TEST_F(KeySearchTest, TwoWalksShareOnePosition) {
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(Add(t_, 1, i, NumberKey(i)));
    EXPECT_EQ(Next(1), NumberKey(1) + "#1");  // the first walker
    EXPECT_EQ(Next(1), NumberKey(2) + "#2");  // a second walker moves the same path
    EXPECT_EQ(Next(1), NumberKey(3) + "#3");
}

}  // namespace
