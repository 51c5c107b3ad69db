// Connects the expanded-memory store to the engine: the engine asks through
// ExpandedLink whether the store is available and saves and restores the
// caller's mapping around an operation. Saves nest (EngineStart saves around
// the cache allocation, an operation around its page accesses), so the
// context slots taken are kept on a stack and restored newest first.
#include "engine/ems/ems_engine_link.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/ems/ems_store.h"
#include "engine/engine_state.h"

namespace {

// More than the store's 8 context slots: the ninth save ends the program
// inside the store before this stack could overflow.
struct SlotStack {
    std::array<uint8_t, 16> slots{};
    int count = 0;
};
SlotStack saved;

}  // namespace

void EmsStoreLinkToEngine() {
    ExpandedStoreLink& link = ExpandedLink();
    link.available = [] { return EmsStoreAvailable(); };
    link.mappingSave = [] {
        const uint8_t slot = EmsMappingSave();
        if (saved.count < int(saved.slots.size())) saved.slots[std::size_t(saved.count++)] = slot;
    };
    link.mappingRestore = [] {
        if (!EmsStoreAvailable()) saved.count = 0;  // stopped: nothing is saved any more
        if (saved.count == 0) return;
        EmsMappingRestore(saved.slots[std::size_t(--saved.count)]);
    };
}
