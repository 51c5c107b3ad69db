// The engine-wide state of the one running engine.
//
// Invariants: started is true from a successful EngineStart to a successful
// EngineStop. operationDepth counts the operations inside the guard (the
// program-end handler closes files without flushing while it is above 0).
// busy refuses a nested call while the cache lives in expanded memory.
#pragma once

#include <cstdint>

struct EngineState {
    bool started = false;
    bool busy = false;
    bool driveNotReady = false;
    bool cacheInExpanded = false;
    bool mappingSaved = false;
    int operationDepth = 0;
};

// The link to the expanded-memory store: empty entries mean that there is
// none (the store then counts as unavailable). The store fills them in.
// Plain function pointers, reached on every page access of an operation.
struct ExpandedStoreLink {
    bool (*available)() = nullptr;
    void (*mappingSave)() = nullptr;
    void (*mappingRestore)() = nullptr;
};

namespace engine_state_detail {
// Trivially destructible, so the program-end handler may still use them at
// exit.
inline EngineState state;
inline ExpandedStoreLink link;
void MappingSave();
}  // namespace engine_state_detail

inline EngineState& Engine() {
    return engine_state_detail::state;
}
inline ExpandedStoreLink& ExpandedLink() {
    return engine_state_detail::link;
}

// Saves the caller's expanded-memory mapping once per operation (the exit step
// restores it). Used by the cache and the rollback.
inline void ExpandedMappingSaveOnce() {
    if (!Engine().mappingSaved) engine_state_detail::MappingSave();
}
// Restores and forgets a saved mapping.
void ExpandedMappingRestore();
