// Starting the engine with its page cache in the expanded-memory store, for
// rerunning engine tests written for the heap cache. A start with the
// minimumHeapPages flag becomes the program's start (300 pages in the
// store); a start meant to give n heap pages from a small heap budget gives
// n pages in the store instead. The file that includes this one may define
// STORE_STRICT_REMAPPING as false for the manager's window of pointers, the
// program's own; by default the strict remapping (an address kept across a
// bank switch reaches another page or faults).
#pragma once

#ifndef STORE_STRICT_REMAPPING
#define STORE_STRICT_REMAPPING true
#endif

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/ems/ems_store.h"
#include "engine/engine_start.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "platform/ems/ems_manager.h"
#include "platform/heap/heap_budget.h"

inline void EngineStartInStore(std::int32_t memoryReserve, std::uint16_t) {
    if (!EmsStoreAvailable()) {
        ems::Emulation emulation;
        emulation.strictRemapping = STORE_STRICT_REMAPPING;
        ems::EmulationSet(emulation);
    }
    EmsStoreStart();
    if (memoryReserve >= kMinimumHeapPagesFlag) {
        EngineStart(memoryReserve, 300);
    } else {
        constexpr std::int64_t pageAndNode = 6776 + 32;
        std::int64_t pages = (heap::FreeTotal() - memoryReserve) / pageAndNode;
        if (pages < 0) pages = 0;
        EngineStart(memoryReserve + kMinimumHeapPagesFlag, std::uint16_t(pages));
    }
    if (DbStatus.ok && PageCacheExpandedCount() != PageCacheCount())
        ADD_FAILURE() << PageCacheExpandedCount() << " of " << PageCacheCount()
                      << " cache pages in the store";
}
