// Connects the expanded-memory store to the engine: the engine asks through
// ExpandedLink whether the store is available and saves and restores the
// caller's mapping around an operation. Saves nest (EngineStart saves around
// the cache allocation, an operation around its page accesses), so the
// context slots taken are kept on a stack and restored newest first.
#include "engine/ems/ems_engine_link.h"

#include <vector>

#include "engine/ems/ems_store.h"
#include "engine/engine_state.h"

namespace {

std::vector<uint8_t>& SavedSlots() {
    static std::vector<uint8_t> slots;
    return slots;
}

}  // namespace

void EmsStoreLinkToEngine() {
    ExpandedStoreLink& link = ExpandedLink();
    link.available = [] { return EmsStoreAvailable(); };
    link.mappingSave = [] { SavedSlots().push_back(EmsMappingSave()); };
    link.mappingRestore = [] {
        auto& slots = SavedSlots();
        if (!EmsStoreAvailable()) slots.clear();  // stopped: nothing is saved any more
        if (slots.empty()) return;
        uint8_t slot = slots.back();
        slots.pop_back();
        EmsMappingRestore(slot);
    };
}
