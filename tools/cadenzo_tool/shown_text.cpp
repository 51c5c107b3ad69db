/*
 * Copies text one character at a time, passing printable ASCII and multi-byte sequences through
 * and escaping other bytes singly.
 */
#include "tools/cadenzo_tool/shown_text.h"

std::string ShownText(std::string_view text, std::size_t longest) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++characters) {
        // Tested only while text remains, so a text of exactly `longest` characters gets no dots.
        // An escaped byte counts as one character.
        if (longest != 0 && characters == longest) return out + "...";
        auto c = static_cast<unsigned char>(text[i]);
        // A length of 0 marks a byte that cannot start a character; it is escaped. The bytes C2 9B
        // become \xC2\x9B.
        size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        bool sequence = length > 1 && i + length <= text.size();
        for (size_t k = 1; sequence && k < length; ++k)
            sequence = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // U+0080 to U+009F are control characters too.
        if (sequence && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            sequence = false;
        if (length == 1 && c >= 0x20 && c != 0x7F) {
            out += char(c);
            ++i;
        } else if (sequence) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += std::string("\\x") + hex[c >> 4] + hex[c & 15];
            ++i;
        }
    }
    return out;
}
