// Connects the expanded-memory store to the engine: the engine asks through
// ExpandedLink whether the store is available and saves and restores the
// caller's mapping around an operation, through the store's own entry points
// for it. The engine defers its save until the store is about to change the
// mapping, which the store announces through its hook.
#include "engine/ems/ems_engine_link.h"

#include "engine/ems/ems_store.h"
#include "engine/engine_state.h"

void EmsStoreLinkToEngine() {
    ExpandedStoreLink& link = ExpandedLink();
    link.available = EmsStoreAvailable;
    link.mappingSave = EmsEngineMappingSave;
    link.mappingRestore = EmsEngineMappingRestore;
    EmsStoreBeforeMappingChangeSet([] { ExpandedMappingSavePendingFlush(); });
}
