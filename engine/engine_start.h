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
