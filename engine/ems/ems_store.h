// The expanded-memory page store: a heap of blocks inside expanded memory
// from which the page cache takes its buffers, with mapping of a block into
// the page frame and saving and restoring of the caller's page mapping.
//
// Invariants and protocol:
// - The store is available only after a successful EmsStoreStart; it then
//   holds ten handles of the manager: 8 data handles over which its P data
//   pages are spread (the first 8 - P mod 8 handles P div 8 pages, the others
//   one more), a 1-page and a 3-page handle that together form the 64 KB
//   free-run table, mapped into the frame only while allocating or freeing.
// - A block handle is never 0; it names the data page and the 64-byte unit the
//   block starts at, and whether the block spans two pages.
// - The store's own mapping (the free-run table in the frame) is kept saved
//   under the 1-page handle; allocating and freeing save the caller's mapping
//   under the 3-page handle, restore the store's, work, and switch back.
// - Context slots 1 to 8 each hold one saved caller mapping (kept by the
//   manager under the slot's data handle) and the store's mapping state. A
//   save reaches the manager only when the store is about to change the
//   mapping (a block to show, its own table, a restore); until then the
//   saved mapping is the one showing, and its restore costs no manager call.
//   Between a save and its restore only the store changes the mapping.
// - Addresses come from the manager's window, which follows every mapping
//   change: in the strict emulation an address kept across a change reaches
//   another page or faults, so the engine never keeps one.
// - Any failure other than lack of room prints "EMSHeap: error N" on
//   standard output and ends the program with exit code 0.
#pragma once

#include <cstdint>

// The largest block and the block size the page cache uses.
constexpr uint32_t emsBlockSizeMax = 32768;

// Whether to use expanded memory for the page cache: CADENZO_EMS=on or off;
// without the variable, `byDefault`. The program keeps its cache in the store
// by default (where a manager is present); the maintenance tool keeps a heap
// cache sized to its tables unless asked. EmsStoreStart is called at
// start-up only when this is true.
bool EmsStoreWanted(bool byDefault);
bool EmsStoreWanted();

// Detects the manager and takes the store's pages; leaves the store
// unavailable when there is no usable manager or too little memory. Does
// nothing when the store is already available.
void EmsStoreStart();

// Gives back every handle (restoring any mapping still saved first); the store
// becomes unavailable. Runs by itself at program end.
void EmsStoreStop();

bool EmsStoreAvailable();

// The exit code of the program when the store ends it (0 unless set; the
// maintenance tool sets a non-zero one so that scripts see the failure).
void EmsStoreFatalExitCodeSet(int code);

// Number of data pages the store spreads over its 8 handles.
uint32_t EmsStoreDataPages();

// A block of `size` bytes (rounded up to 64), or 0 when there is no room.
uint32_t EmsBlockAllocate(uint32_t size);
void EmsBlockFree(uint32_t handle, uint32_t size);

namespace ems_store_detail {
// The data page of the latest block access (plus one; 0: none) and where it
// shows. It stays the most recently used physical page, so a block on it is
// reached again without the store's bookkeeping. Kept by the store: cleared
// whenever the mapping, its order of use or the store's availability change
// otherwise.
struct RecentPage {
    uint32_t pagePlusOne = 0;
    uint8_t* base = nullptr;
    uint64_t epoch = 0;  // grows at every change of the recent page, never 0 after one
};
inline RecentPage recentPage;
uint8_t* BlockMap(uint32_t handle);
}  // namespace ems_store_detail

// The address of the block's first byte in the page frame. The blocks of the
// four logical pages mapped most recently stay addressable. A page touched
// step after step costs no call.
inline uint8_t* EmsBlockMap(uint32_t handle) {
    const ems_store_detail::RecentPage& recent = ems_store_detail::recentPage;
    if ((handle & 0x80000000u) == 0 && recent.pagePlusOne != 0 &&
        ((handle >> 8) & 0xFFFF) == recent.pagePlusOne)
        return recent.base + (handle & 0xFF) * 64;
    return ems_store_detail::BlockMap(handle);
}

// The epoch of the recent page: an address that EmsBlockMap gave for a block
// of one page stays good, without a new call, while the epoch is the same
// (its page is still the most recently used one).
inline uint64_t EmsRecentEpoch() {
    return ems_store_detail::recentPage.epoch;
}

// The data page (0 to P - 1) a block starts in.
uint32_t EmsBlockPage(uint32_t handle);

// Saves the current page mapping in the first free context slot: 1 to 8.
uint8_t EmsMappingSave();
void EmsMappingRestore(uint8_t slot);

// Called before every change of the mapping the store makes (nullptr: none),
// so that a save deferred by its caller reaches the store first.
void EmsStoreBeforeMappingChangeSet(void (*hook)());

// The engine's saves of the caller's mapping around its operations: they nest
// (EngineStart around the cache allocation, an operation around its page
// accesses), so the slots taken are kept on a stack and restored newest
// first. A restore after the store stopped does nothing.
void EmsEngineMappingSave();
void EmsEngineMappingRestore();
