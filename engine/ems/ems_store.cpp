// See ems_store.h for the invariants. Free-run table layout (64 KB, mapped
// at the page frame while the store works on it): entry 0 holds the number of
// runs (16-bit LE); entries 1 to 16383 are runs sorted by page and start,
// each 4 bytes: data page (16-bit LE), first 64-byte unit (8-bit), number of
// units minus one (8-bit). Block handles: bit 31 set for a two-page block,
// bits 8 to 23 the data page plus one, bits 0 to 7 the first unit.
#include "engine/ems/ems_store.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/ems/ems_engine_link.h"
#include "platform/ems/ems_manager.h"

namespace {

constexpr uint32_t unitSize = 64;
constexpr uint32_t unitsPerPage = ems::pageSize / unitSize;  // 256
constexpr uint32_t maxDataPages = 2048;
constexpr uint32_t maxRuns = 16383;
constexpr int dataHandles = 8;
constexpr uint32_t twoPageBit = 0x80000000u;
// The program keeps its cache in the store where a manager is present: with
// the manager's window of pointers a bank switch costs no system call, and
// 300 pages in the store measured at least as fast as 8 heap pages on every
// workload (bench/README.md).
constexpr bool expandedMemoryByDefault = true;

// Which data page each physical page shows (-1: none known), and when each
// was last used.
struct MappingState {
    std::array<int32_t, ems::physicalPages> shown{-1, -1, -1, -1};
    std::array<uint32_t, ems::physicalPages> lastUse{0, 0, 0, 0};
};

// A saved mapping is handed to the manager only when the store is about to
// change the mapping (pending until then): an engine operation whose pages
// all show already saves and restores nothing at the manager.
struct ContextSlot {
    bool inUse = false;
    bool pending = false;
    // The caller showed nothing but the store's own pages: nothing was handed
    // to the manager, and the restore changes nothing.
    bool empty = false;
    MappingState state;
    // The physical pages the saved mapping has nothing at (the store's own
    // pages were hidden from it), which the restore leaves as they are.
    std::array<bool, ems::physicalPages> savedNothing{};
};

// The data pages a manager handle holds: `count` from data page `first`.
struct HandlePages {
    int32_t first = -1;
    uint32_t count = 0;
};

struct Store {
    bool available = false;
    bool workingOnTable = false;
    bool exitHandlerInstalled = false;
    uint32_t dataPages = 0;
    uint16_t tableHandle1 = 0;  // 1 page: physical page 0 of the table; own mapping saved here
    uint16_t tableHandle3 = 0;  // 3 pages: physical pages 1 to 3; caller's mapping saved here
    std::array<uint16_t, dataHandles> data{};
    // The physical pages that show a page the store mapped for an engine
    // operation (or its own table where the caller showed nothing): no
    // caller relies on them, so a saved caller mapping leaves them out and
    // they keep showing across operations.
    std::array<bool, ems::physicalPages> ownPage{};
    // While the store works on its table: where the caller showed nothing,
    // which the table's pages keep showing after it, as the store's own.
    std::array<bool, ems::physicalPages> callerShowedNothing{};
    std::array<ContextSlot, dataHandles> slots;
    std::array<HandlePages, 256> handlePages{};  // by manager handle number
    // The engine's saves, newest last; more room than the 8 slots, since the
    // ninth save ends the program first.
    std::array<uint8_t, 16> engineSaves{};
    int engineSaveCount = 0;
};

Store& S() {
    static Store store;
    return store;
}

// The recent page (ems_store.h) is no longer known to be the most recently
// used one: the mapping, its order of use or the store's availability change.
ems_store_detail::Frame& F() {
    return ems_store_detail::frame;
}

// Whether a block may be reached without a call: the store is available and
// not at work on its own table.
void FrameOpenUpdate() {
    F().open = S().available && !S().workingOnTable;
    ++F().epoch;
}

// What a physical page shows, or where it is reached, may have changed.
void FrameChanged() {
    ++F().epoch;
}

MappingState FrameState() {
    return MappingState{F().shown, F().lastUse};
}

int fatalExitCode = 0;
void (*beforeMappingChange)() = nullptr;

[[noreturn]] void Fail(int number) {
    std::fflush(stdout);
    std::string line = "\nEMSHeap: error " + std::to_string(number) + "\n";
    ssize_t written = write(STDOUT_FILENO, line.data(), line.size());
    (void)written;
    S().available = false;  // the exit handler gives the handles back without further calls
    FrameOpenUpdate();
    std::exit(fatalExitCode);
}

void Require() {
    if (!S().available) Fail(50);
}

// Data page g lives in one of the 8 handles: the first 8 - r hold q pages.
void PageLocate(uint32_t g, uint16_t& handle, uint16_t& logical) {
    Store& s = S();
    uint32_t q = s.dataPages / dataHandles;
    uint32_t r = s.dataPages % dataHandles;
    uint32_t small = (dataHandles - r) * q;
    uint32_t h, l;
    if (g < small) {
        h = g / q;
        l = g % q;
    } else {
        h = (dataHandles - r) + (g - small) / (q + 1);
        l = (g - small) % (q + 1);
    }
    handle = s.data[h];
    logical = static_cast<uint16_t>(l);
}

// The data page a handle's logical page is, or -1 for a page of no data
// handle.
int32_t PageOf(uint16_t handle, uint16_t logical) {
    const Store& s = S();
    const HandlePages& h = s.handlePages[handle & 0xFF];
    if (handle > 0xFF || logical >= h.count) return -1;
    return h.first + logical;
}

// After the manager restored a mapping: what each physical page shows now.
void StateFromManager() {
    FrameChanged();
    for (uint8_t p = 0; p < ems::physicalPages; ++p) {
        uint16_t handle = 0, logical = 0;
        F().shown[p] = ems::PageShownGet(p, handle, logical) == ems::statusOk && logical != 0xFFFF
                           ? PageOf(handle, logical)
                           : -1;
    }
}

// Free-run table access, valid only while the store's own mapping shows. The
// table spans the four physical pages; no entry straddles two.
constexpr uint32_t entriesPerPage = ems::pageSize / 4;
uint8_t* Entry(uint32_t i) {
    return F().window[i / entriesPerPage] + 4 * (i % entriesPerPage);
}
void EntryCopy(uint32_t to, uint32_t from) {
    std::memcpy(Entry(to), Entry(from), 4);
}
uint32_t RunCount() {
    return Entry(0)[0] | (Entry(0)[1] << 8);
}
void RunCountSet(uint32_t n) {
    Entry(0)[0] = static_cast<uint8_t>(n);
    Entry(0)[1] = static_cast<uint8_t>(n >> 8);
}
struct Run {
    uint32_t page, start, units;
};
Run RunGet(uint32_t i) {
    const uint8_t* e = Entry(i);
    return Run{static_cast<uint32_t>(e[0] | (e[1] << 8)), e[2], static_cast<uint32_t>(e[3]) + 1};
}
void RunSet(uint32_t i, const Run& r) {
    uint8_t* e = Entry(i);
    e[0] = static_cast<uint8_t>(r.page);
    e[1] = static_cast<uint8_t>(r.page >> 8);
    e[2] = static_cast<uint8_t>(r.start);
    e[3] = static_cast<uint8_t>(r.units - 1);
}
void RunRemove(uint32_t i) {
    uint32_t n = RunCount();
    for (uint32_t j = i; j < n; ++j) EntryCopy(j, j + 1);
    std::memset(Entry(n), 0, 4);
    RunCountSet(n - 1);
}
bool RunInsert(uint32_t i, const Run& r) {
    uint32_t n = RunCount();
    if (n >= maxRuns) return false;
    for (uint32_t j = n + 1; j > i; --j) EntryCopy(j, j - 1);
    RunSet(i, r);
    RunCountSet(n + 1);
    return true;
}

bool ShowsNothing(uint8_t physical) {
    uint16_t handle = 0, logical = 0;
    return ems::PageShownGet(physical, handle, logical) != ems::statusOk || logical == 0xFFFF;
}

bool AnySlotInUse() {
    for (const ContextSlot& c : S().slots)
        if (c.inUse) return true;
    return false;
}

// Before any change of the mapping: every pending save reaches the manager,
// while the mapping it describes still shows. The store's own pages are
// hidden while the manager saves, so that the saved mapping holds only what
// the caller itself showed.
void PendingSavesFlush() {
    if (beforeMappingChange) beforeMappingChange();
    Store& s = S();
    bool pending = false;
    for (const ContextSlot& c : s.slots) pending = pending || c.pending;
    if (!pending) return;
    // A mapping of nothing but the store's own pages (the program's case: no
    // caller of its own uses expanded memory) needs no call of the manager.
    bool callersPages = false;
    for (uint8_t p = 0; p < ems::physicalPages && !callersPages; ++p)
        callersPages = !s.ownPage[p] && !ShowsNothing(p);
    if (!callersPages) {
        for (ContextSlot& c : s.slots) {
            if (!c.pending) continue;
            c.pending = false;
            c.empty = true;
            c.state = FrameState();
            c.savedNothing.fill(true);
        }
        return;
    }
    FrameChanged();  // own pages are hidden and shown again
    struct Hidden {
        uint16_t handle = 0, logical = 0xFFFF;
    };
    std::array<Hidden, ems::physicalPages> hidden{};
    for (uint8_t p = 0; p < ems::physicalPages; ++p) {
        Hidden& h = hidden[p];
        if (!s.ownPage[p] || ems::PageShownGet(p, h.handle, h.logical) != ems::statusOk ||
            h.logical == 0xFFFF) {
            h = Hidden{};
            continue;
        }
        if (ems::PageMap(p, h.handle, 0xFFFF) != ems::statusOk) Fail(140 + p);
    }
    std::array<bool, ems::physicalPages> nothing{};
    for (uint8_t p = 0; p < ems::physicalPages; ++p) nothing[p] = ShowsNothing(p);
    for (int i = 0; i < dataHandles; ++i) {
        ContextSlot& c = s.slots[i];
        if (!c.pending) continue;
        if (ems::MappingSave(s.data[i]) != ems::statusOk) Fail(110);
        c.pending = false;
        c.empty = false;
        c.state = FrameState();
        c.savedNothing = nothing;
    }
    for (uint8_t p = 0; p < ems::physicalPages; ++p)
        if (hidden[p].logical != 0xFFFF &&
            ems::PageMap(p, hidden[p].handle, hidden[p].logical) != ems::statusOk)
            Fail(140 + p);
}

void OwnMappingEnter() {
    PendingSavesFlush();
    Store& s = S();
    for (uint8_t p = 0; p < ems::physicalPages; ++p) s.callerShowedNothing[p] = ShowsNothing(p);
    if (ems::MappingSave(s.tableHandle3) != ems::statusOk) Fail(100);
    if (ems::MappingRestore(s.tableHandle1) != ems::statusOk) Fail(101);
    s.workingOnTable = true;
    FrameOpenUpdate();
}

void OwnMappingLeave() {
    Store& s = S();
    s.workingOnTable = false;
    FrameOpenUpdate();
    if (ems::MappingSave(s.tableHandle1) != ems::statusOk) Fail(102);
    if (ems::MappingRestore(s.tableHandle3) != ems::statusOk) Fail(103);
    StateFromManager();  // table pages may still show where the caller had none
    for (int p = 0; p < ems::physicalPages; ++p)
        s.ownPage[p] = s.ownPage[p] || s.callerShowedNothing[p];
}

// Gives a run back, joining it to the runs of the same page it touches.
void RunGiveBack(Run r) {
    uint32_t n = RunCount();
    uint32_t i = 1;
    while (i <= n) {
        Run e = RunGet(i);
        if (e.page > r.page || (e.page == r.page && e.start > r.start)) break;
        ++i;
    }
    // i is where r belongs; i - 1 the run before it, i the run after it.
    if (i > 1) {
        Run before = RunGet(i - 1);
        if (before.page == r.page && before.start + before.units == r.start) {
            r.start = before.start;
            r.units += before.units;
            RunRemove(i - 1);
            --i;
            --n;
        }
    }
    if (i <= n) {
        Run after = RunGet(i);
        if (after.page == r.page && r.start + r.units == after.start) {
            r.units += after.units;
            RunRemove(i);
        }
    }
    RunInsert(i, r);  // a full table would leak the space, never corrupt it
}

void Touch(int physical) {
    F().lastUse[std::size_t(physical)] = ++F().useClock;
}

void ShowPage(int physical, uint32_t page, int errorNumber) {
    PendingSavesFlush();
    uint16_t handle, logical;
    PageLocate(page, handle, logical);
    if (ems::PageMap(static_cast<uint8_t>(physical), handle, logical) != ems::statusOk)
        Fail(errorNumber);
    F().shown[physical] = static_cast<int32_t>(page);
    FrameChanged();
    // Inside an operation (a mapping saved) the page is the store's own;
    // outside, the caller asked for it.
    S().ownPage[physical] = AnySlotInUse();
    Touch(physical);
}

void ExitHandler() {
    EmsStoreStop();
}

}  // namespace

bool EmsStoreWanted() {
    return EmsStoreWanted(expandedMemoryByDefault);
}

bool EmsStoreWanted(bool byDefault) {
    const char* value = std::getenv("CADENZO_EMS");
    if (value == nullptr || *value == '\0') return byDefault;
    std::string v(value);
    for (char& c : v) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (v == "off" || v == "0" || v == "no") return false;
    return true;
}

void EmsStoreStart() {
    Store& s = S();
    if (s.available) return;
    uint8_t version = 0;
    if (!ems::ManagerPresent() || ems::VersionGet(version) != ems::statusOk || version < 0x32)
        return;
    uint8_t* frame = nullptr;
    uint8_t* const* window = nullptr;
    uint16_t freePages = 0, totalPages = 0;
    if (ems::PageFrameGet(frame) != ems::statusOk || ems::PageWindowGet(window) != ems::statusOk ||
        ems::PageCountsGet(freePages, totalPages) != ems::statusOk)
        return;
    if (freePages < 12) return;
    uint32_t p = freePages - 4u;
    if (p > maxDataPages) p = maxDataPages;
    if ((p + dataHandles - 1) / dataHandles > 256) return;

    // Take the ten handles; on any failure give back what was taken.
    std::array<uint16_t, dataHandles + 2> taken{};
    int count = 0;
    auto releaseTaken = [&] {
        for (int i = 0; i < count; ++i) ems::PagesRelease(taken[i]);
    };
    uint32_t q = p / dataHandles, r = p % dataHandles;
    for (int i = 0; i < dataHandles + 2; ++i) {
        uint16_t pages = i == 0   ? 1
                         : i == 1 ? 3
                                  : static_cast<uint16_t>(i - 2 < int(dataHandles - r) ? q : q + 1);
        uint16_t h = 0;
        if (ems::PagesAllocate(pages, h) != ems::statusOk) {
            releaseTaken();
            return;
        }
        taken[count++] = h;
    }

    // Fill the free-run table under a mapping of its own, then give the
    // caller's mapping back; where the caller showed nothing the table's
    // pages stay, as the store's own.
    std::array<bool, ems::physicalPages> nothing{};
    for (uint8_t i = 0; i < ems::physicalPages; ++i) nothing[i] = ShowsNothing(i);
    bool mapped = ems::MappingSave(taken[1]) == ems::statusOk;
    bool ok = mapped && ems::PageMap(0, taken[0], 0) == ems::statusOk;
    for (uint8_t i = 0; ok && i < 3; ++i) ok = ems::PageMap(i + 1, taken[1], i) == ems::statusOk;
    if (ok) {
        F().window = window;
        FrameChanged();
        for (int i = 0; i < ems::physicalPages; ++i) std::memset(window[i], 0, ems::pageSize);
        RunCountSet(p);
        for (uint32_t g = 0; g < p; ++g) RunSet(g + 1, Run{g, 0, unitsPerPage});
        ok = ems::MappingSave(taken[0]) == ems::statusOk;
    }
    if (mapped) ok = ems::MappingRestore(taken[1]) == ems::statusOk && ok;
    if (!ok) {
        ems::MappingRestore(taken[0]);
        releaseTaken();
        return;
    }

    F().window = window;
    FrameChanged();
    s.dataPages = p;
    s.tableHandle1 = taken[0];
    s.tableHandle3 = taken[1];
    s.handlePages = {};
    for (int i = 0, first = 0; i < dataHandles; ++i) {
        s.data[i] = taken[i + 2];
        const uint32_t count = uint32_t(i) < dataHandles - r ? q : q + 1;
        if (s.data[i] <= 0xFF) s.handlePages[s.data[i]] = HandlePages{first, count};
        first += int(count);
    }
    F().shown.fill(-1);
    F().lastUse.fill(0);
    s.ownPage = nothing;
    F().useClock = 0;
    s.slots = {};
    s.engineSaveCount = 0;
    s.workingOnTable = false;
    s.available = true;
    FrameOpenUpdate();
    EmsStoreLinkToEngine();
    if (!s.exitHandlerInstalled) {
        s.exitHandlerInstalled = true;
        std::atexit(ExitHandler);
    }
}

void EmsStoreStop() {
    Store& s = S();
    bool wasAvailable = s.available || s.tableHandle1 != 0;
    s.available = false;
    FrameOpenUpdate();
    if (!wasAvailable) return;
    // Every saved mapping is given back, the oldest caller's last, so that it
    // is the one left showing; a handle holding none simply refuses.
    ems::MappingRestore(s.tableHandle1);
    ems::MappingRestore(s.tableHandle3);
    for (int i = dataHandles - 1; i >= 0; --i)
        if (s.slots[i].inUse && !s.slots[i].pending && !s.slots[i].empty)
            ems::MappingRestore(s.data[i]);
    ems::PagesRelease(s.tableHandle1);
    ems::PagesRelease(s.tableHandle3);
    for (uint16_t h : s.data) ems::PagesRelease(h);
    s.tableHandle1 = s.tableHandle3 = 0;
    s.data = {};
    s.handlePages = {};
    s.slots = {};
    s.ownPage = {};
    s.dataPages = 0;
    s.workingOnTable = false;
}

bool EmsStoreAvailable() {
    return S().available;
}

void EmsStoreFatalExitCodeSet(int code) {
    fatalExitCode = code;
}

uint32_t EmsStoreDataPages() {
    return S().available ? S().dataPages : 0;
}

uint32_t EmsBlockAllocate(uint32_t size) {
    Require();
    if (size > emsBlockSizeMax) Fail(120);
    uint32_t units = size == 0 ? 1 : (size + unitSize - 1) / unitSize;
    uint32_t handle = 0;
    OwnMappingEnter();
    uint32_t n = RunCount();
    if (units <= unitsPerPage) {
        for (uint32_t i = 1; i <= n; ++i) {
            Run run = RunGet(i);
            if (run.units < units) continue;
            uint32_t start = run.start + run.units - units;
            if (run.units == units) {
                RunRemove(i);
            } else {
                run.units -= units;
                RunSet(i, run);
            }
            handle = ((run.page + 1) << 8) | start;
            break;
        }
    } else {
        // A whole free page followed by a run at the start of the next page.
        uint32_t rest = units - unitsPerPage;
        for (uint32_t i = 1; i + 1 <= n; ++i) {
            Run whole = RunGet(i);
            Run next = RunGet(i + 1);
            if (whole.start != 0 || whole.units != unitsPerPage) continue;
            if (next.page != whole.page + 1 || next.start != 0 || next.units < rest) continue;
            if (next.units == rest) {
                RunRemove(i + 1);
            } else {
                next.start += rest;
                next.units -= rest;
                RunSet(i + 1, next);
            }
            RunRemove(i);
            handle = twoPageBit | ((whole.page + 1) << 8);
            break;
        }
    }
    OwnMappingLeave();
    return handle;
}

void EmsBlockFree(uint32_t handle, uint32_t size) {
    Require();
    if (handle == 0) Fail(130);
    Store& s = S();
    uint32_t pagePlusOne = (handle >> 8) & 0xFFFF;
    uint32_t start = handle & 0xFF;
    bool twoPages = (handle & twoPageBit) != 0;
    if (pagePlusOne == 0 || pagePlusOne > s.dataPages) Fail(131);
    uint32_t page = pagePlusOne - 1;
    if (size > emsBlockSizeMax) Fail(120);
    uint32_t units = size == 0 ? 1 : (size + unitSize - 1) / unitSize;
    if (twoPages) {
        if (page + 1 >= s.dataPages) Fail(131);
        if (start != 0 || units <= unitsPerPage) Fail(132);
    } else if (start + units > unitsPerPage) {
        Fail(132);
    }
    OwnMappingEnter();
    if (twoPages) {
        RunGiveBack(Run{page, 0, unitsPerPage});
        RunGiveBack(Run{page + 1, 0, units - unitsPerPage});
    } else {
        RunGiveBack(Run{page, start, units});
    }
    OwnMappingLeave();
}

uint32_t EmsBlockPage(uint32_t handle) {
    return ((handle >> 8) & 0xFFFF) - 1;
}

namespace {

[[gnu::noinline]] uint8_t* BlockMapSlow(uint32_t handle) {
    Require();
    Store& s = S();
    if (s.workingOnTable) Fail(60);
    uint32_t pagePlusOne = (handle >> 8) & 0xFFFF;
    if (handle == 0 || pagePlusOne == 0 || pagePlusOne > s.dataPages) Fail(131);
    int32_t page = static_cast<int32_t>(pagePlusOne - 1);
    uint32_t offset = (handle & 0xFF) * unitSize;
    auto& shown = F().shown;
    auto& lastUse = F().lastUse;

    if ((handle & twoPageBit) == 0) {
        for (int p = 0; p < ems::physicalPages; ++p) {
            if (shown[p] == page) {
                Touch(p);
                return F().window[p] + offset;
            }
        }
        int victim = 0;
        for (int p = 1; p < ems::physicalPages; ++p)
            if (lastUse[p] < lastUse[victim]) victim = p;
        ShowPage(victim, static_cast<uint32_t>(page), 140 + victim);
        return F().window[victim] + offset;
    }

    if (static_cast<uint32_t>(page) + 1 >= s.dataPages) Fail(201);
    for (int p = 0; p + 1 < ems::physicalPages; ++p) {
        if (shown[p] == page && shown[p + 1] == page + 1) {
            Touch(p);
            Touch(p + 1);
            return F().window[p] + offset;
        }
    }
    // Remap the neighbouring pair whose more recent use is the oldest.
    int pair = 0;
    for (int p = 1; p + 1 < ems::physicalPages; ++p)
        if (std::max(lastUse[p], lastUse[p + 1]) < std::max(lastUse[pair], lastUse[pair + 1]))
            pair = p;
    // A page of the block showing elsewhere keeps showing there; the state
    // forgets it so that each data page is found at one physical page only.
    for (int p = 0; p < ems::physicalPages; ++p)
        if ((shown[p] == page || shown[p] == page + 1) && p != pair && p != pair + 1) shown[p] = -1;
    FrameChanged();
    ShowPage(pair, static_cast<uint32_t>(page), 144);
    ShowPage(pair + 1, static_cast<uint32_t>(page) + 1, 145);
    // The block's two pages must follow one another in memory: always so in
    // the strict frame, and in the window where the manager placed the two
    // logical pages side by side (as it does for the store's handles).
    if (shown[pair] != page || shown[pair + 1] != page + 1 ||
        F().window[pair] + ems::pageSize != F().window[pair + 1])
        Fail(201);
    return F().window[pair] + offset;
}

}  // namespace

uint8_t* ems_store_detail::BlockMap(uint32_t handle) {
    return BlockMapSlow(handle);
}

uint8_t EmsMappingSave() {
    Require();
    Store& s = S();
    for (int i = 0; i < dataHandles; ++i) {
        if (s.slots[i].inUse) continue;
        // Handed to the manager, with the store's state, before the next
        // change of the mapping; until then the mapping shows unchanged.
        s.slots[i].inUse = true;
        s.slots[i].pending = true;
        return static_cast<uint8_t>(i + 1);
    }
    Fail(111);
}

void EmsStoreBeforeMappingChangeSet(void (*hook)()) {
    beforeMappingChange = hook;
}

void EmsEngineMappingSave() {
    Store& s = S();
    const uint8_t slot = EmsMappingSave();
    if (s.engineSaveCount < int(s.engineSaves.size()))
        s.engineSaves[std::size_t(s.engineSaveCount++)] = slot;
}

void EmsEngineMappingRestore() {
    Store& s = S();
    if (!s.available) s.engineSaveCount = 0;  // stopped: nothing is saved any more
    if (s.engineSaveCount == 0) return;
    EmsMappingRestore(s.engineSaves[std::size_t(--s.engineSaveCount)]);
}

namespace {

[[gnu::noinline]] void MappingRestoreSlow(uint8_t slot) {
    Require();
    Store& s = S();
    if (slot < 1 || slot > dataHandles || !s.slots[slot - 1].inUse) Fail(112);
    ContextSlot& c = s.slots[slot - 1];
    c.inUse = false;
    F().lastUse = c.state.lastUse;  // the caller's pages, in the order saved
    PendingSavesFlush();            // later saves describe the mapping about to be replaced
    if (ems::MappingRestore(s.data[slot - 1]) != ems::statusOk) Fail(112);
    // The manager keeps pages that showed nothing when the mapping was saved
    // as they are, so the state comes from what it shows now; what shows
    // there is the store's own.
    StateFromManager();
    for (uint8_t p = 0; p < ems::physicalPages; ++p)
        s.ownPage[p] = c.savedNothing[p] && !ShowsNothing(p);
}

}  // namespace

void EmsMappingRestore(uint8_t slot) {
    Store& s = S();
    if (s.available && slot >= 1 && slot <= dataHandles) {
        ContextSlot& c = s.slots[slot - 1];
        if (c.inUse && (c.pending || c.empty)) {
            // Nothing changed the mapping since the save, or the saved
            // mapping showed nothing of the caller's: what shows stays, the
            // store's own, with the order of use that brought it there.
            c.inUse = c.pending = c.empty = false;
            return;
        }
    }
    MappingRestoreSlow(slot);
}
