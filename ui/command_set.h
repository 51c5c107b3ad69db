// A set of command numbers, used to enable and disable commands in groups.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace ui {

class CommandSet {
  public:
    CommandSet() = default;
    CommandSet(std::initializer_list<uint16_t> commands) {
        for (uint16_t c : commands) bits_.set(c);
    }
    bool Has(uint16_t command) const { return bits_.test(command); }
    void Add(uint16_t command) { bits_.set(command); }
    void Remove(uint16_t command) { bits_.reset(command); }
    void Add(const CommandSet& other) { bits_ |= other.bits_; }
    void Remove(const CommandSet& other) { bits_ &= ~other.bits_; }
    bool Empty() const { return bits_.none(); }
    friend bool operator==(const CommandSet&, const CommandSet&) = default;

  private:
    std::bitset<65536> bits_;
};

}  // namespace ui
