// The ordering of index entries and the binary search inside one page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/index/index_page.h"
#include "engine/index/key_compare.h"
#include "engine/index/key_string.h"

using namespace index_page;

namespace {

// Both KeyString objects are named locals, so what Counted() returns stays usable until
// CompareKeys is done.
int Cmp(const std::string& a, int32_t ra, const std::string& b, int32_t rb, bool dups) {
    KeyString ka(a), kb(b);
    return CompareKeys(ka.Counted(), ra, kb.Counted(), rb, dups);
}

// The expected value is compared exactly, so a case demands -1, 0 or 1 and not merely the right
// sign.
struct CompareCase {
    std::string a;
    int32_t ra;
    std::string b;
    int32_t rb;
    bool dups;
    int expected;
};

TEST(CompareKeys, OrdersByUnsignedBytesThenLengthThenRecord) {
    const std::vector<CompareCase> cases = {
        {"Abc", 1, "abc", 1, false, -1},  // upper case before lower case
        {"ab", 1, "abc", 1, false, -1},   // a prefix before the longer key
        {"", 1, "a", 1, false, -1},       // the empty key before every other
        {"abc", 7, "abc", 12, true, -1},  // duplicates: by record number
        {"abc", 12, "abc", 7, true, 1},
        {"abc", 7, "abc", 12, false, 0},  // no duplicates: equal
        {"abc", 7, "abc", 7, true, 0},
        {"z", 1, "\x80", 1, false, -1},        // bytes above 127 after ASCII
        {"\xff", 1, "\xfe\xff", 1, false, 1},  // the first difference decides
        {"abd", 1, "abcz", 1, false, 1},
        {"abc", 0, "abc", 1, true, -1},                  // record 0 lands before every duplicate
        {"abc", INT32_MIN, "abc", INT32_MAX, true, -1},  // no overflow in the difference
        {"abc", INT32_MAX, "abc", -5, true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cmp(c.a, c.ra, c.b, c.rb, c.dups), c.expected)
            << "'" << c.a << "'#" << c.ra << " vs '" << c.b << "'#" << c.rb;
        // Swapping the operands must negate the result, so each row also tests its mirror: "abc"
        // record 7 against record 12 gives -1 with duplicates, and 12 against 7 must give 1.
        EXPECT_EQ(Cmp(c.b, c.rb, c.a, c.ra, c.dups), -c.expected) << "reversed";
    }
}

// A page in memory form holding the given keys with record numbers 1, 2, ...
std::vector<uint8_t> MakePage(const std::vector<std::string>& keys, int32_t firstRecord = 1) {
    std::vector<uint8_t> page(kPageBufferSize, 0);
    SetItemCount(page.data(), int(keys.size()));
    // Items are numbered from 1, so keys[0] goes into item 1 with record firstRecord. Nothing here
    // sorts or checks the list: the caller passes at most kMaxItems keys, already in ascending
    // order, or a binary search of the page means nothing.
    for (size_t i = 0; i < keys.size(); ++i) {
        uint8_t* item = Item(page.data(), int(i) + 1);
        PutI32(item + kItemRecord, firstRecord + int32_t(i));
        PutU32(item + kItemChild, 1000 + uint32_t(i));
        KeyString k(keys[i]);
        // The counted form takes one byte more than the text, so "Ax" copies 3 bytes.
        std::memcpy(item + kItemKey, k.Counted(), size_t(k.Length()) + 1);
    }
    return page;
}

TEST(SearchInPage, FindsItemOrLastItemBefore) {
    const auto page = MakePage({"b", "d", "f", "h", "j"});
    struct Case {
        std::string key;
        bool found;
        int index;
    };
    const std::vector<Case> cases = {
        {"a", false, 0}, {"b", true, 1},  {"c", false, 1}, {"d", true, 2},  {"e", false, 2},
        {"h", true, 4},  {"i", false, 4}, {"j", true, 5},  {"k", false, 5}, {"", false, 0},
    };
    for (const auto& c : cases) {
        KeyString k(c.key);
        // Starting at -1, which no case expects, shows up a search that leaves the index unset,
        // even where 0 is the right answer.
        int index = -1;
        // No item carries record 99, so finding "b" at item 1 also proves that the record number
        // is ignored without duplicates.
        EXPECT_EQ(SearchInPage(page.data(), k.Counted(), 99, false, index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
    }
}

TEST(SearchInPage, DuplicatesAreSearchedByRecordNumber) {
    // "m" for records 1, 2, 3 and "n" for record 4.
    const auto page = MakePage({"m", "m", "m", "n"});
    struct Case {
        int32_t record;
        bool found;
        int index;
    };
    // Key and record number are compared as a pair. Record 4 does exist, but under "n": ("m", 4)
    // sorts after ("m", 3) and before ("n", 4), so it is not found and the index stays at 3.
    const std::vector<Case> cases = {{0, false, 0}, {1, true, 1},  {2, true, 2},
                                     {3, true, 3},  {4, false, 3}, {99, false, 3}};
    KeyString m("m");
    for (const auto& c : cases) {
        int index = -1;
        EXPECT_EQ(SearchInPage(page.data(), m.Counted(), c.record, true, index), c.found)
            << c.record;
        EXPECT_EQ(index, c.index) << c.record;
    }
}

TEST(SearchInPage, EveryPositionOfAFullPage) {
    std::vector<std::string> keys;
    for (int i = 0; i < kMaxItems; ++i) keys.push_back(std::string(1, char('A' + i)) + "x");
    const auto page = MakePage(keys);
    for (int i = 0; i < kMaxItems; ++i) {
        int index = -1;
        KeyString exact(keys[size_t(i)]);
        EXPECT_TRUE(SearchInPage(page.data(), exact.Counted(), 0, false, index));
        EXPECT_EQ(index, i + 1);
        // For i = 2, "C" falls between "Bx" in item 2 and "Cx" in item 3, giving index 2; for i =
        // 0 the index is 0, before the first item.
        KeyString before(std::string(1, char('A' + i)));  // a prefix sorts before
        EXPECT_FALSE(SearchInPage(page.data(), before.Counted(), 0, false, index));
        EXPECT_EQ(index, i);
    }
}

}  // namespace
