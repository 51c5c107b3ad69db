// Code page 437, the single-byte character set of every stored field, key,
// report and page file, and its conversion to and from Unicode at the
// boundaries (terminal, UTF-8 files of the maintenance tool).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cp437 {

// The Unicode code point shown for a byte. Bytes 0 to 31 and 127 map to the
// graphic symbols the PC displays for them (0 maps to a space).
char32_t ToUnicode(uint8_t byte);

// The byte for a code point, or nothing when code page 437 cannot hold it.
std::optional<uint8_t> FromUnicode(char32_t codePoint);

// Stored bytes to UTF-8, each byte converted with ToUnicode except that
// control bytes (0 to 31) stay control characters when keepControls is set
// (tab, CR, LF in text files).
std::string ToUtf8(std::string_view bytes, bool keepControls = true);

// UTF-8 to stored bytes. Returns nothing when the text is not valid UTF-8 or
// holds a character that code page 437 cannot hold; `badOffset`, when given,
// receives the byte offset of the first offending character.
std::optional<std::string> FromUtf8(std::string_view utf8, size_t* badOffset = nullptr);

}  // namespace cp437
