// CountedString: a text field stored as one length byte followed by a fixed
// number of character bytes (its capacity). Only the counted characters are
// significant; a length byte above the capacity is clamped when read, and the
// bytes behind the counted characters are written as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

template <size_t Capacity>
class CountedString {
    static_assert(Capacity >= 1 && Capacity <= 255, "a counted string holds 1 to 255 characters");

  public:
    static constexpr size_t capacity = Capacity;
    static constexpr size_t storedSize = Capacity + 1;

    CountedString() = default;
    explicit CountedString(std::string_view text) { Assign(text); }

    // Takes the text, cut to the capacity.
    void Assign(std::string_view text) { text_.assign(text.substr(0, Capacity)); }

    const std::string& Text() const { return text_; }
    size_t Length() const { return text_.size(); }
    bool Empty() const { return text_.empty(); }

    // Writes the stored form: storedSize bytes at `out`.
    void Encode(uint8_t* out) const {
        out[0] = static_cast<uint8_t>(text_.size());
        for (size_t i = 0; i < Capacity; ++i)
            out[1 + i] = i < text_.size() ? static_cast<uint8_t>(text_[i]) : 0;
    }

    // Reads the stored form at `in` (storedSize bytes), clamping the length.
    static CountedString Decode(const uint8_t* in) {
        CountedString s;
        size_t n = in[0] > Capacity ? Capacity : in[0];
        s.text_.assign(reinterpret_cast<const char*>(in + 1), n);
        return s;
    }

    friend bool operator==(const CountedString&, const CountedString&) = default;

  private:
    std::string text_;
};
