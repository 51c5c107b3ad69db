/*
 * Checks the conversion between code page 437 bytes and Unicode in both directions, first for
 * single characters, then for whole strings through UTF-8. The last test feeds text that has no
 * valid reading or no byte in the code page, and checks that it is refused and at which offset.
 */
#include "platform/text/cp437.h"

#include <gtest/gtest.h>

TEST(Cp437, EveryByteRoundTripsThroughUnicode) {
    for (int b = 1; b < 256; ++b) {
        auto back = cp437::FromUnicode(cp437::ToUnicode(static_cast<uint8_t>(b)));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, b == 0 ? 0x20 : b) << b;
    }
}

TEST(Cp437, KnownCharacters) {
    struct Case {
        uint8_t byte;
        char32_t code;
    } cases[] = {
        {0x41, U'A'},      {0x81, U'\u00FC'}, {0xC4, U'\u2500'}, {0xB3, U'\u2502'},
        {0xDB, U'\u2588'}, {0xB0, U'\u2591'}, {0xE1, U'\u00DF'}, {0x10, U'\u25BA'},
    };
    for (auto c : cases) EXPECT_EQ(cp437::ToUnicode(c.byte), c.code) << int(c.byte);
}

TEST(Cp437, Utf8ConversionBothWays) {
    const std::string stored = "Mot\x94rhead \x84 \xC4\xC4";
    const std::string utf8 = cp437::ToUtf8(stored);
    EXPECT_EQ(utf8, "Mot\xC3\xB6rhead \xC3\xA4 \xE2\x94\x80\xE2\x94\x80");
    auto back = cp437::FromUtf8(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, stored);
}

TEST(Cp437, RefusesWhatItCannotHold) {
    // The start value 99 lies beyond every input here, so a matching offset must come from the
    // call. In the first string a and b fill offsets 0 and 1, which puts the euro sign's lead byte
    // at 2.
    size_t bad = 99;
    EXPECT_FALSE(cp437::FromUtf8("ab\xE2\x82\xAC", &bad).has_value());  // euro sign
    EXPECT_EQ(bad, 2u);
    EXPECT_FALSE(cp437::FromUtf8("a\xC3", &bad).has_value());  // cut sequence
    EXPECT_EQ(bad, 1u);
    EXPECT_FALSE(cp437::FromUtf8("\xC0\x80", &bad).has_value());  // overlong
}
