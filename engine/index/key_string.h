// KeyString: a key value in counted form, a length byte followed by the
// characters. It can carry up to 255 characters so that callers may pass a
// text longer than any key; the key operations cut it to 100 characters and
// compare it against the key's declared length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

struct KeyString {
    uint8_t bytes[256] = {};

    KeyString() = default;
    explicit KeyString(std::string_view text) { Assign(text); }

    int Length() const { return bytes[0]; }
    const uint8_t* Counted() const { return bytes; }
    uint8_t* Counted() { return bytes; }
    std::string Text() const {
        return std::string(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
    }

    void Assign(std::string_view text) {
        const size_t n = text.size() > 255 ? 255 : text.size();
        bytes[0] = uint8_t(n);
        std::copy(text.begin(), text.begin() + long(n), bytes + 1);
    }
    // Copies a counted value (length byte first) of at most 255 characters.
    void AssignCounted(const uint8_t* counted) {
        bytes[0] = counted[0];
        std::memcpy(bytes + 1, counted + 1, counted[0]);
    }
    friend bool operator==(const KeyString& a, const KeyString& b) {
        return a.bytes[0] == b.bytes[0] && std::memcmp(a.bytes + 1, b.bytes + 1, a.bytes[0]) == 0;
    }
};
