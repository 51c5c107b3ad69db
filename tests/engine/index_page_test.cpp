// The memory and disk forms of an index page.
#include <gtest/gtest.h>

#include <vector>

#include "engine/index/index_page.h"

using namespace index_page;

namespace {

// Fills items 1..count of a memory-form buffer with recognisable bytes.
std::vector<uint8_t> PatternPage(int count, int keyLength) {
    // The 0xEE filler makes the bytes outside the written items nonzero, so a test that compares
    // the whole buffer also covers them.
    std::vector<uint8_t> buf(kPageBufferSize, 0xEE);
    SetItemCount(buf.data(), count);
    SetLeftChild(buf.data(), 0x01020304);
    for (int i = 1; i <= count; ++i) {
        uint8_t* item = Item(buf.data(), i);
        // Byte b of item i is i * 7 + b modulo 256, so the same byte differs between any two of up
        // to 62 items and a misplaced item shows.
        for (int b = 0; b < keyLength + 9; ++b) item[b] = uint8_t(i * 7 + b);
    }
    return buf;
}

TEST(IndexPage, LayoutConstants) {
    EXPECT_EQ(kPageBufferSize, 6776);
    // A page is 6 header bytes plus 62 items of key length + 9 bytes: length 50 gives 6 + 62 * 59
    // = 3664.
    EXPECT_EQ(PageLength(100), 6764u);
    EXPECT_EQ(PageLength(50), 3664u);
    EXPECT_EQ(PageLength(1), 626u);
    EXPECT_EQ(UsedLength(3, 50), 6u + 3u * 59u);
    std::vector<uint8_t> buf(kPageBufferSize, 0);
    // In memory the item stride is 109 whatever the key length.
    EXPECT_EQ(Item(buf.data(), 2) - buf.data(), 6 + 109);
    SetItemCount(buf.data(), 0x1234);
    SetLeftChild(buf.data(), 0xA1B2C3D4);
    const std::vector<uint8_t> head = {0x34, 0x12, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 6), head);
}

TEST(IndexPage, PackPlacesItemsAtTheKeyStride) {
    // Length 99 packs to a stride of 108, just one byte less than in memory.
    for (int keyLength : {1, 50, 99}) {
        const int count = 5;
        auto buf = PatternPage(count, keyLength);
        const auto memory = buf;
        PackPage(buf.data(), keyLength);
        const int size = keyLength + 9;
        // Header untouched, each item i at 6 + (i - 1) * size with its bytes.
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + 6, memory.begin()));
        for (int i = 1; i <= count; ++i)
            for (int b = 0; b < size; ++b)
                ASSERT_EQ(buf[size_t(6 + (i - 1) * size + b)], uint8_t(i * 7 + b))
                    << "key length " << keyLength << " item " << i << " byte " << b;
        // Only the first size bytes of each item are compared after unpacking; the rest of its
        // 109-byte slot carries no key data.
        UnpackPage(buf.data(), keyLength);
        for (int i = 1; i <= count; ++i)
            EXPECT_TRUE(
                std::equal(Item(buf.data(), i), Item(buf.data(), i) + size, Item(memory.data(), i)))
                << "round trip, key length " << keyLength << " item " << i;
    }
}

TEST(IndexPage, PackOfAFullPageRoundTrips) {
    auto buf = PatternPage(kMaxItems, 50);
    const auto memory = buf;
    PackPage(buf.data(), 50);
    // Item 62 starts at 6 + 61 * 59 = 3605, and 62 * 7 = 434 wraps to 178.
    EXPECT_EQ(buf[size_t(6 + 61 * 59)], uint8_t(62 * 7));  // last item's first byte
    UnpackPage(buf.data(), 50);
    for (int i = 1; i <= kMaxItems; ++i)
        EXPECT_TRUE(
            std::equal(Item(buf.data(), i), Item(buf.data(), i) + 59, Item(memory.data(), i)));
}

TEST(IndexPage, PackChangesNothingForLength100OrFewerThanTwoItems) {
    struct Case {
        int count;
        int keyLength;
    };
    // Length 100 already has the stride of 109, and a lone item starts at offset 6 in both forms.
    for (const Case c : {Case{5, 100}, Case{62, 100}, Case{0, 20}, Case{1, 20}}) {
        auto buf = PatternPage(c.count, c.keyLength);
        const auto before = buf;
        PackPage(buf.data(), c.keyLength);
        EXPECT_EQ(buf, before) << c.count << "/" << c.keyLength;
        UnpackPage(buf.data(), c.keyLength);
        EXPECT_EQ(buf, before) << c.count << "/" << c.keyLength;
    }
}

TEST(IndexPage, DamagedCountNeverMovesOutsideTheBuffer) {
    // A count read from a damaged page is clamped: no byte beyond the item area moves.
    auto buf = PatternPage(kMaxItems, 10);
    // At 19 bytes an item, 65535 items would span 1245165 bytes, far more than the buffer's 6776.
    SetItemCount(buf.data(), 65535);
    const auto tail = std::vector<uint8_t>(buf.begin() + kWorkOffset, buf.end());
    PackPage(buf.data(), 10);
    UnpackPage(buf.data(), 10);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + kWorkOffset, buf.end()), tail);
}

}  // namespace
