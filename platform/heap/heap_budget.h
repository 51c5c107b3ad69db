// The heap budget: the figures of free heap and largest free block that the
// engine plans its memory with, and the accounting of what it takes.
//
// The budget is generous by default; tests set small budgets to reach the
// out-of-memory paths. Sizes are accounted rounded up to multiples of 8.
#pragma once

#include <cstdint>

namespace heap {

inline constexpr std::int64_t kDefaultBudget = 64 * 1024 * 1024;

// Rounds a size up to a multiple of 8.
inline constexpr std::int64_t Rounded(std::int64_t size) {
    return (size + 7) & ~std::int64_t(7);
}

// Free heap in all and the largest free block.
std::int64_t FreeTotal();
std::int64_t LargestBlock();

// Takes `size` bytes (rounded) from the budget; false when the largest block
// is smaller.
bool Take(std::int64_t size);
// Gives `size` bytes (rounded) back.
void Give(std::int64_t size);

// Sets the free figure (and a largest block no larger than it; -1 = equal to
// the free figure). Bytes already taken stay taken.
void BudgetSet(std::int64_t freeBytes, std::int64_t largestBlock = -1);
// Back to the default budget with nothing taken.
void BudgetReset();

}  // namespace heap
