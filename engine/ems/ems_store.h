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

#include <array>
#include <cstddef>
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
// What the four physical pages show (the data page, -1: none known), when
// each was last used, and where its contents are reached (the manager's
// window). Kept by the store; here so that a block already showing is
// reached without a call. `open` while the store is available and not at
// work on its own table. `epoch` grows whenever what a physical page shows,
// where it is reached, or `open` may have changed.
struct Frame {
    std::array<int32_t, 4> shown{-1, -1, -1, -1};
    std::array<uint32_t, 4> lastUse{0, 0, 0, 0};
    uint32_t useClock = 0;
    uint8_t* const* window = nullptr;
    bool open = false;
    uint64_t epoch = 1;
};
inline Frame frame;
uint8_t* BlockMap(uint32_t handle);
}  // namespace ems_store_detail

// The address of the block's first byte in the page frame. The blocks of the
// four logical pages mapped most recently stay addressable. A block whose
// page already shows costs no call: its physical page becomes the most
// recently used.
inline uint8_t* EmsBlockMap(uint32_t handle) {
    ems_store_detail::Frame& f = ems_store_detail::frame;
    const uint32_t pagePlusOne = (handle >> 8) & 0xFFFF;
    if (f.open && (handle & 0x80000000u) == 0 && pagePlusOne != 0) {
        const int32_t page = int32_t(pagePlusOne - 1);
        for (int p = 0; p < 4; ++p)
            if (f.shown[std::size_t(p)] == page) {
                f.lastUse[std::size_t(p)] = ++f.useClock;
                return f.window[p] + (handle & 0xFF) * 64;
            }
    }
    return ems_store_detail::BlockMap(handle);
}

// For a caller that reaches the same blocks again and again (the page
// cache): the physical page a block of one page shows at now (-1: none), and
// the mapping's epoch. While the epoch stays the same the block stays there,
// and EmsBlockReached gives its address again, as the most recently used.
inline int EmsBlockPhysical(uint32_t handle) {
    const ems_store_detail::Frame& f = ems_store_detail::frame;
    const int32_t page = int32_t((handle >> 8) & 0xFFFF) - 1;
    if ((handle & 0x80000000u) != 0 || page < 0) return -1;
    for (int p = 0; p < 4; ++p)
        if (f.shown[std::size_t(p)] == page) return p;
    return -1;
}
inline uint64_t EmsMappingEpoch() {
    return ems_store_detail::frame.epoch;
}
inline uint8_t* EmsBlockReached(int physical, uint8_t* address) {
    ems_store_detail::Frame& f = ems_store_detail::frame;
    f.lastUse[std::size_t(physical)] = ++f.useClock;
    return address;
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
