// The engine-wide state of the one running engine.
//
// Invariants: started is true from a successful EngineStart to a successful
// EngineStop. operationDepth counts the operations inside the guard (the
// program-end handler closes files without flushing while it is above 0).
// busy refuses a nested call while the cache lives in expanded memory. A
// caller's expanded-memory mapping is saved at most once per operation
// (mappingSaved) and restored exactly once, by the exit step or at the end of
// a rollback. The save reaches the store only when the store is about to
// change the mapping (mappingSavePending until then): an operation whose
// pages all show saves and restores nothing.
#pragma once

#include <cstdint>

struct EngineState {
    bool started = false;
    bool busy = false;
    bool driveNotReady = false;
    bool cacheInExpanded = false;
    bool mappingSaved = false;
    bool mappingSavePending = false;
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
    EngineState& e = Engine();
    if (e.mappingSaved || !ExpandedLink().mappingSave) return;
    e.mappingSaved = true;
    e.mappingSavePending = true;
}
// The store calls this before it changes the mapping: a pending save
// reaches it while the mapping it describes still shows.
inline void ExpandedMappingSavePendingFlush() {
    EngineState& e = Engine();
    if (!e.mappingSavePending) return;
    e.mappingSavePending = false;
    ExpandedLink().mappingSave();
}
// Restores and forgets a saved mapping.
inline void ExpandedMappingRestore() {
    EngineState& e = Engine();
    if (!e.mappingSaved) return;
    const bool reachedStore = !e.mappingSavePending;
    e.mappingSaved = false;
    e.mappingSavePending = false;
    if (reachedStore && ExpandedLink().mappingRestore) ExpandedLink().mappingRestore();
}
