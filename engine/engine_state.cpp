// The engine-wide state and the saved expanded-memory mapping.
//
// Invariant: a mapping is saved at most once per operation (mappingSaved)
// and restored exactly once, by the exit step or at the end of a rollback.
#include "engine/engine_state.h"

void engine_state_detail::MappingSave() {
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
