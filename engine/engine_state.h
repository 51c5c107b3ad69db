// The engine-wide state of the one running engine.
//
// Invariants: started is true from a successful EngineStart to a successful
// EngineStop. operationDepth counts the operations inside the guard (the
// program-end handler closes files without flushing while it is above 0).
// busy refuses a nested call while the cache lives in expanded memory.
#pragma once

#include <cstdint>
#include <functional>

struct EngineState {
    bool started = false;
    bool busy = false;
    bool driveNotReady = false;
    bool cacheInExpanded = false;
    bool mappingSaved = false;
    int operationDepth = 0;
};

EngineState& Engine();

// The link to the expanded-memory store: empty functions mean that there is
// none (the store then counts as unavailable). The store fills them in.
struct ExpandedStoreLink {
    std::function<bool()> available;
    std::function<void()> mappingSave;
    std::function<void()> mappingRestore;
};
ExpandedStoreLink& ExpandedLink();

// Saves the caller's expanded-memory mapping once per operation (the exit step
// restores it). Used by the cache and the rollback.
void ExpandedMappingSaveOnce();
// Restores and forgets a saved mapping.
void ExpandedMappingRestore();
