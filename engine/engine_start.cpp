// Starting and stopping the engine.
//
// Invariants: the cache is taken once by EngineStart and kept until a
// successful EngineStop; a failed start leaves the engine stopped with nothing
// allocated; a failed stop leaves it started with its cache and with the
// tables that could not be closed.
#include "engine/engine_start.h"

#include <algorithm>

#include "engine/engine_state.h"
#include "engine/index/index_page.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/heap/heap_budget.h"

void EngineStart(std::int32_t memoryReserve, std::uint16_t expandedPages) {
    EngineState& e = Engine();
    if (e.started) {
        StatusReset();
        StatusFail(DbCode::alreadyStarted);
        return;
    }
    StatusReset();
    e.busy = false;
    e.operationDepth = 0;
    e.mappingSaved = false;
    e.mappingSavePending = false;
    OpenTableList().clear();

    bool minimumHeapPages = false;
    if (memoryReserve >= kMinimumHeapPagesFlag) {
        minimumHeapPages = true;
        memoryReserve -= kMinimumHeapPagesFlag;
    }
    const ExpandedStoreLink& link = ExpandedLink();
    if (!link.available || !link.available()) expandedPages = 0;
    if (expandedPages > 0) ExpandedMappingSaveOnce();

    bool ok = PageCacheCreate(memoryReserve, minimumHeapPages, expandedPages);
    if (ok) e.cacheInExpanded = PageCacheExpandedCount() > 0;
    ExpandedMappingRestore();
    if (!ok) return;
    e.started = true;
}

void EngineStop() {
    EngineState& e = Engine();
    StatusReset();
    if (!e.started) {
        StatusFail(DbCode::notStarted);
        return;
    }
    std::uint16_t firstFailure = 0;
    auto& list = OpenTableList();
    // Every table is attempted; a table whose close fails stays in the list.
    std::size_t i = 0;
    while (i < list.size()) {
        DbTable* table = list[i].get();
        StatusReset();
        TableCloseInternal(table, true);
        if (!DbStatus.ok && firstFailure == 0) firstFailure = DbStatus.code;
        if (table != nullptr) ++i;  // still open
    }
    StatusReset();
    if (firstFailure != 0) {
        StatusFail(firstFailure);
        return;
    }
    if (e.cacheInExpanded) ExpandedMappingSaveOnce();
    e.started = false;
    PageCacheRelease();
    ExpandedMappingRestore();
    e.cacheInExpanded = false;
    e.busy = false;
}

std::int64_t IndexPagesAtMost(std::int64_t records, int keyCount) {
    if (records < 0) records = 0;
    return std::int64_t(keyCount) * (records / index_page::kMinItems + 1);
}

std::int32_t EngineReserveForHeapPages(std::int64_t pages, std::int32_t reserve) {
    // EngineStart adds a heap page while at least reserve + one page and its
    // node stay free, so free - pages * cost as the reserve yields `pages`.
    const std::int64_t cost = heap::Rounded(index_page::kPageBufferSize) + heap::Rounded(25);
    pages = std::max<std::int64_t>(pages, 8);
    const std::int64_t wanted = heap::FreeTotal() - pages * cost;
    // Below 2^30, which would read as the minimumHeapPages flag.
    return std::int32_t(std::clamp<std::int64_t>(wanted, reserve, kMinimumHeapPagesFlag - 1));
}
