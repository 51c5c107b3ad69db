// The heap budget: a counter of free bytes and a cap on the largest block.
#include "platform/heap/heap_budget.h"

#include <algorithm>

namespace heap {
namespace {

struct Budget {
    std::int64_t freeBytes = kDefaultBudget;
    std::int64_t largestCap = -1;  // -1: the largest block is the free figure
};

Budget& State() {
    static Budget budget;
    return budget;
}

}  // namespace

std::int64_t FreeTotal() {
    return State().freeBytes;
}

std::int64_t LargestBlock() {
    const Budget& b = State();
    return b.largestCap < 0 ? b.freeBytes : std::min(b.largestCap, b.freeBytes);
}

bool Take(std::int64_t size) {
    std::int64_t r = Rounded(size);
    if (r > LargestBlock()) return false;
    State().freeBytes -= r;
    return true;
}

void Give(std::int64_t size) {
    State().freeBytes += Rounded(size);
}

void BudgetSet(std::int64_t freeBytes, std::int64_t largestBlock) {
    State().freeBytes = freeBytes;
    State().largestCap = largestBlock;
}

void BudgetReset() {
    State().freeBytes = kDefaultBudget;
    State().largestCap = -1;
}

}  // namespace heap
