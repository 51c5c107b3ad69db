// An expanded-memory manager emulated inside the process.
//
// Memory is handed out in 16 KB logical pages grouped under handles, and made
// addressable through a page frame of four physical pages. The pages live in
// one memfd. Two emulations of the bank switch:
// - window (the default): the whole memfd is mapped once, and the frame is a
//   window of four pointers into that mapping; showing a logical page at a
//   physical page sets one pointer, with no system call. An address taken
//   before a switch still reaches its page.
// - strict remapping: showing a logical page maps that part of the memfd at
//   the physical page's fixed address in a 64 KB frame, so an address kept
//   across a switch shows another page or faults, as on the real machine.
//   Tests use it to prove that nothing keeps an address across a mapping.
// In both, a physical page that shows nothing is inaccessible memory. A
// handle can hold one saved page mapping, which a restore gives back and
// releases.
//
// Every call answers with a manager status: 0 for success, otherwise one of
// the codes below. Tests configure the manager as absent, small, of an old
// version, or failing a chosen call.
#pragma once

#include <cstdint>
#include <functional>

namespace ems {

constexpr uint32_t pageSize = 16384;
constexpr int physicalPages = 4;
constexpr uint32_t frameSize = pageSize * physicalPages;

enum Status : uint8_t {
    statusOk = 0,
    statusFailure = 0x80,       // internal failure (also what a failing call answers)
    statusBadHandle = 0x83,     // the handle names no allocation
    statusSaveInUse = 0x86,     // release of a handle that still holds a saved mapping
    statusNoHandles = 0x85,     // all handles are taken
    statusTooFewPages = 0x88,   // not enough free pages
    statusBadLogical = 0x8A,    // logical page outside the handle's pages
    statusBadPhysical = 0x8B,   // physical page outside 0 to 3
    statusSaveTaken = 0x8D,     // the handle already holds a saved mapping
    statusNothingSaved = 0x8E,  // the handle holds no saved mapping
};

// The calls a test can make fail.
enum class Call {
    version,
    frame,
    freePages,
    allocate,
    release,
    mapPage,
    saveMapping,
    restoreMapping
};

struct Emulation {
    bool present = true;
    uint8_t version = 0x40;     // BCD: 4.0
    uint16_t totalPages = 256;  // 4 MB
    bool strictRemapping = false;
    // Returns true to make the call fail with statusFailure.
    std::function<bool(Call)> failCall;
};

// Replaces the emulated manager: every handle, saved mapping and page is
// released and the page frame shows nothing. The default emulation comes
// from the environment: CADENZO_EMS_PAGES=N sets the page count (0 makes the
// manager absent); CADENZO_EMS_FAIL=CALL[:N], CALL one of version, frame,
// pages, allocate, release, map, save, restore, makes that call fail from its
// Nth use on; CADENZO_EMS_STRICT=1 chooses the strict remapping.
void EmulationSet(const Emulation& emulation);
Emulation EmulationDefault();

// Whether a manager answers (the presence test of its device name).
bool ManagerPresent();
Status VersionGet(uint8_t& bcdVersion);
// The frame: in the strict emulation the four physical pages lie one after
// another from here; in the window emulation only pages showing nothing do.
Status PageFrameGet(uint8_t*& frame);
// The window: where the contents of each physical page are reached now. The
// array follows every change of the mapping; in the strict emulation its
// entries are the frame's own pages, frame + 16384 * physical page.
Status PageWindowGet(uint8_t* const*& window);
Status PageCountsGet(uint16_t& freePages, uint16_t& totalPages);
Status PagesAllocate(uint16_t count, uint16_t& handle);
Status PagesRelease(uint16_t handle);
// Shows logical page `logical` of `handle` at physical page `physical`;
// a logical page of 0xFFFF unmaps the physical page.
Status PageMap(uint8_t physical, uint16_t handle, uint16_t logical);
Status MappingSave(uint16_t handle);
// Gives back the saved mapping; a physical page that showed nothing when it
// was saved keeps what it shows now.
Status MappingRestore(uint16_t handle);
// What a physical page shows: handle and logical page (0xFFFF: nothing).
Status PageShownGet(uint8_t physical, uint16_t& handle, uint16_t& logical);

// Number of handles currently allocated (for tests and the exit check).
int HandleCount();

}  // namespace ems
