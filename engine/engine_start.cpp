// Starting and stopping the engine.
//
// Invariants: the cache is taken once by EngineStart and kept until a
// successful EngineStop; a failed start leaves the engine stopped with nothing
// allocated; a failed stop leaves it started with its cache and with the
// tables that could not be closed.
#include "engine/engine_start.h"

#include "engine/engine_state.h"
#include "engine/index/page_cache.h"
#include "engine/status.h"
#include "engine/tables/table_lifecycle.h"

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
