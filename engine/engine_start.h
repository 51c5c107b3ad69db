// Starting and stopping the engine.
//
// EngineStart takes the page cache once for the whole run; EngineStop closes
// every open table and gives the cache back. memoryReserve >= 2^30 sets the
// minimumHeapPages flag (at most 8 heap pages) and 2^30 is subtracted to give
// the bytes of heap that must stay free.
#pragma once

#include <cstdint>

inline constexpr std::int32_t kMinimumHeapPagesFlag = 1 << 30;

void EngineStart(std::int32_t memoryReserve, std::uint16_t expandedPages);
void EngineStop();

// Sizing a heap cache to the tables a caller works on (the maintenance tool
// is not bound by the program's start-up arguments):
// - the most index pages a table of `records` records with `keyCount` keys
//   can take: every page but a root holds at least 31 entries;
// - the memoryReserve (flag clear) with which EngineStart takes `pages` heap
//   pages, or as many as the heap budget holds while `reserve` bytes stay
//   free; never fewer than EngineStart's minimum of 8 is asked for.
std::int64_t IndexPagesAtMost(std::int64_t records, int keyCount);
std::int32_t EngineReserveForHeapPages(std::int64_t pages, std::int32_t reserve);
