// The engine-wide state and the saved expanded-memory mapping.
#include "engine/engine_state.h"

EngineState& Engine() {
    static EngineState state;
    return state;
}

ExpandedStoreLink& ExpandedLink() {
    static ExpandedStoreLink link;
    return link;
}

void ExpandedMappingSaveOnce() {
    EngineState& e = Engine();
    if (e.mappingSaved || !ExpandedLink().mappingSave) return;
    ExpandedLink().mappingSave();
    e.mappingSaved = true;
}

void ExpandedMappingRestore() {
    EngineState& e = Engine();
    if (!e.mappingSaved) return;
    if (ExpandedLink().mappingRestore) ExpandedLink().mappingRestore();
    e.mappingSaved = false;
}
