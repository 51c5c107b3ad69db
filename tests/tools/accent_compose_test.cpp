// Decomposed accented letters become the precomposed ones code page 437
// holds; everything else passes unchanged.
#include "tools/cadenzo_tool/accent_compose.h"

#include <gtest/gtest.h>

#include "platform/text/cp437.h"

namespace {

TEST(AccentCompose, DecomposedLettersOfTheCodePageAreComposed) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Cafe\xCC\x81 Noe\xCC\x88l", "Caf\xC3\xA9 No\xC3\xABl"},  // é, ë
        {"Bjo\xCC\x88rk", "Bj\xC3\xB6rk"},                         // ö
        {"Franc\xCC\xA7ois", "Fran\xC3\xA7ois"},                   // ç (cedilla)
        {"A\xCC\x8A", "\xC3\x85"},                                 // Å at the end
        {"Pen\xCC\x83o", "Pe\xC3\xB1o"},                           // ñ
        // Already composed, plain ASCII and the empty text stay as they are.
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"plain", "plain"},
        {"", ""},
        // Pairs whose letter code page 437 lacks stay decomposed (and are
        // refused later): a capital O with a grave accent, a lone accent.
        {"O\xCC\x80", "O\xCC\x80"},
        {"\xCC\x81x", "\xCC\x81x"},
        // A cut sequence at the end passes unchanged.
        {"e\xCC", "e\xCC"},
    };
    for (const auto& c : cases) EXPECT_EQ(AccentsCompose(c.in), c.out) << c.in;
}

// Every pair composed gives a letter that code page 437 holds.
TEST(AccentCompose, EveryComposedLetterIsInTheCodePage) {
    int composed = 0;
    for (char base = 'A'; base <= 'z'; ++base) {
        for (unsigned second = 0x80; second < 0xC0; ++second) {
            std::string decomposed{base, '\xCC', static_cast<char>(second)};
            std::string result = AccentsCompose(decomposed);
            if (result == decomposed) continue;
            ++composed;
            EXPECT_TRUE(cp437::FromUtf8(result).has_value()) << decomposed;
        }
    }
    EXPECT_GT(composed, 0);
}

}  // namespace
