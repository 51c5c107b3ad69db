#include "platform/ems/ems_manager.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ems {
namespace {

constexpr uint16_t noPage = 0xFFFF;
constexpr uint16_t maxHandles = 255;

// What one physical page shows: a logical page of a handle, or nothing.
struct Shown {
    uint16_t handle = 0;
    uint16_t logical = noPage;
};
using Mapping = std::array<Shown, physicalPages>;

struct Allocation {
    bool inUse = false;
    std::vector<uint32_t> pages;  // page indices inside the memfd
    std::optional<Mapping> saved;
};

struct Manager {
    bool configured = false;
    Emulation emulation;
    int fd = -1;
    uint8_t* frame = nullptr;  // 64 KB, reserved; the strict emulation maps pages here
    uint8_t* store = nullptr;  // the window emulation's one mapping of the whole memfd
    std::size_t storeBytes = 0;
    std::array<uint8_t*, physicalPages> window{};
    std::vector<bool> pageTaken;
    uint16_t freePages = 0;
    // Indexed by handle number (1 to maxHandles); index 0 is never used.
    std::vector<Allocation> handles = std::vector<Allocation>(maxHandles + 1);
    int handleCount = 0;
    Mapping shown;
};

// One manager for the process, built before main runs (nothing uses it
// earlier), so that every call reaches it without a guard.
Manager manager;

Manager& M() {
    return manager;
}

bool Fails(Call call) {
    const auto& hook = M().emulation.failCall;
    return hook && hook(call);
}

Allocation* Find(uint16_t handle) {
    Manager& m = M();
    if (handle == 0 || handle > maxHandles || !m.handles[handle].inUse) return nullptr;
    return &m.handles[handle];
}

// Puts the physical page back to showing nothing (inaccessible memory).
void Unshow(uint8_t physical) {
    Manager& m = M();
    uint8_t* at = m.frame + physical * pageSize;
    if (m.emulation.strictRemapping)
        mmap(at, pageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    m.window[physical] = at;
    m.shown[physical] = Shown{};
}

bool Show(uint8_t physical, uint32_t memPage) {
    Manager& m = M();
    if (!m.emulation.strictRemapping) {
        m.window[physical] = m.store + std::size_t(memPage) * pageSize;
        return true;
    }
    void* at = mmap(m.frame + physical * pageSize, pageSize, PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_FIXED, m.fd, static_cast<off_t>(memPage) * pageSize);
    return at != MAP_FAILED;
}

// Makes sure the configuration is in place (the environment's default on the
// first use) and the frame is reserved.
Manager& Ready() {
    Manager& m = M();
    if (!m.configured) EmulationSet(EmulationDefault());
    return m;
}

}  // namespace

Emulation EmulationDefault() {
    Emulation e;
    if (const char* pages = std::getenv("CADENZO_EMS_PAGES")) {
        long n = std::strtol(pages, nullptr, 10);
        if (n <= 0)
            e.present = false;
        else
            e.totalPages = static_cast<uint16_t>(n > 0x7FFF ? 0x7FFF : n);
    }
    // CADENZO_EMS_FAIL=call[:n] makes that call fail from its nth use on
    // (the first when n is not given): a failing manager.
    if (const char* failText = std::getenv("CADENZO_EMS_FAIL")) {
        std::string fail(failText);
        long from = 1;
        if (size_t colon = fail.find(':'); colon != std::string::npos) {
            from = std::strtol(fail.c_str() + colon + 1, nullptr, 10);
            fail.resize(colon);
        }
        static const std::pair<const char*, Call> names[] = {
            {"version", Call::version},  {"frame", Call::frame},
            {"pages", Call::freePages},  {"allocate", Call::allocate},
            {"release", Call::release},  {"map", Call::mapPage},
            {"save", Call::saveMapping}, {"restore", Call::restoreMapping}};
        for (const auto& [name, call] : names)
            if (fail == name)
                e.failCall = [c = call, from, seen = 0L](Call x) mutable {
                    return x == c && ++seen >= from;
                };
    }
    // CADENZO_EMS_STRICT=1: the strict remapping instead of the window.
    if (const char* strict = std::getenv("CADENZO_EMS_STRICT"))
        e.strictRemapping = std::strcmp(strict, "1") == 0;
    return e;
}

void EmulationSet(const Emulation& emulation) {
    Manager& m = M();
    if (m.frame == nullptr) {
        void* at = mmap(nullptr, frameSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m.frame = at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
    }
    // Back to a frame that shows nothing, in the strict form (which also
    // serves the window form: its pages showing nothing point here).
    m.emulation.strictRemapping = true;
    if (m.frame != nullptr)
        for (uint8_t p = 0; p < physicalPages; ++p) Unshow(p);
    if (m.store != nullptr) munmap(m.store, m.storeBytes);
    m.store = nullptr;
    m.storeBytes = 0;
    if (m.fd >= 0) close(m.fd);
    m.fd = -1;
    for (Allocation& a : m.handles) a = Allocation{};
    m.handleCount = 0;
    m.emulation = emulation;
    m.configured = true;
    m.pageTaken.assign(emulation.present ? emulation.totalPages : 0, false);
    m.freePages = emulation.present ? emulation.totalPages : 0;
    auto absent = [&m] {
        if (m.fd >= 0) close(m.fd);
        m.fd = -1;
        m.emulation.present = false;
        m.freePages = 0;
    };
    if (!emulation.present || m.frame == nullptr) {
        absent();
        return;
    }
    const std::size_t bytes = std::size_t(emulation.totalPages) * pageSize;
    m.fd = memfd_create("cadenzo-expanded-memory", MFD_CLOEXEC);
    if (m.fd < 0 || ftruncate(m.fd, static_cast<off_t>(bytes)) != 0) {
        absent();
        return;
    }
    if (!emulation.strictRemapping) {
        void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m.fd, 0);
        if (at == MAP_FAILED) {
            absent();
            return;
        }
        m.store = static_cast<uint8_t*>(at);
        m.storeBytes = bytes;
    }
}

bool ManagerPresent() {
    return Ready().emulation.present;
}

Status VersionGet(uint8_t& bcdVersion) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::version)) return statusFailure;
    bcdVersion = m.emulation.version;
    return statusOk;
}

Status PageFrameGet(uint8_t*& frame) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::frame)) return statusFailure;
    frame = m.frame;
    return statusOk;
}

Status PageWindowGet(uint8_t* const*& window) {
    Manager& m = Ready();
    if (!m.emulation.present) return statusFailure;
    window = m.window.data();
    return statusOk;
}

Status PageCountsGet(uint16_t& freePages, uint16_t& totalPages) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::freePages)) return statusFailure;
    freePages = m.freePages;
    totalPages = m.emulation.totalPages;
    return statusOk;
}

Status PagesAllocate(uint16_t count, uint16_t& handle) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::allocate)) return statusFailure;
    if (count > m.freePages) return statusTooFewPages;
    if (m.handleCount >= maxHandles) return statusNoHandles;
    uint16_t h = 1;
    while (m.handles[h].inUse) ++h;
    Allocation& a = m.handles[h];
    a = Allocation{};
    a.inUse = true;
    for (uint32_t i = 0; i < m.pageTaken.size() && a.pages.size() < count; ++i) {
        if (!m.pageTaken[i]) {
            m.pageTaken[i] = true;
            a.pages.push_back(i);
        }
    }
    m.freePages = static_cast<uint16_t>(m.freePages - count);
    ++m.handleCount;
    handle = h;
    return statusOk;
}

Status PagesRelease(uint16_t handle) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::release)) return statusFailure;
    Allocation* a = Find(handle);
    if (a == nullptr) return statusBadHandle;
    if (a->saved) return statusSaveInUse;
    for (uint8_t p = 0; p < physicalPages; ++p)
        if (m.shown[p].handle == handle) Unshow(p);
    for (uint32_t page : a->pages) {
        // Released memory reads as zeros when it is handed out again.
        off_t at = static_cast<off_t>(page) * pageSize;
        if (fallocate(m.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, pageSize) != 0) {
            static const std::vector<uint8_t> zeros(pageSize, 0);
            ssize_t written = pwrite(m.fd, zeros.data(), pageSize, at);
            (void)written;
        }
        m.pageTaken[page] = false;
    }
    m.freePages = static_cast<uint16_t>(m.freePages + a->pages.size());
    *a = Allocation{};
    --m.handleCount;
    return statusOk;
}

Status PageMap(uint8_t physical, uint16_t handle, uint16_t logical) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::mapPage)) return statusFailure;
    if (physical >= physicalPages) return statusBadPhysical;
    Allocation* a = Find(handle);
    if (a == nullptr) return statusBadHandle;
    if (logical == noPage) {
        Unshow(physical);
        return statusOk;
    }
    if (logical >= a->pages.size()) return statusBadLogical;
    if (!Show(physical, a->pages[logical])) return statusFailure;
    m.shown[physical] = Shown{handle, logical};
    return statusOk;
}

Status MappingSave(uint16_t handle) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::saveMapping)) return statusFailure;
    Allocation* a = Find(handle);
    if (a == nullptr) return statusBadHandle;
    if (a->saved) return statusSaveTaken;
    a->saved = m.shown;
    return statusOk;
}

Status MappingRestore(uint16_t handle) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::restoreMapping)) return statusFailure;
    Allocation* a = Find(handle);
    if (a == nullptr) return statusBadHandle;
    if (!a->saved) return statusNothingSaved;
    Mapping saved = *a->saved;
    a->saved.reset();
    for (uint8_t p = 0; p < physicalPages; ++p) {
        // A physical page that showed nothing when the mapping was saved held
        // nothing its owner could rely on: it is left as it is, which spares
        // the remapping of pages the engine will use again.
        if (saved[p].logical == noPage) continue;
        Allocation* owner = Find(saved[p].handle);
        if (owner == nullptr || saved[p].logical >= owner->pages.size()) {
            Unshow(p);
        } else if (!(m.shown[p].handle == saved[p].handle &&
                     m.shown[p].logical == saved[p].logical)) {
            if (!Show(p, owner->pages[saved[p].logical])) return statusFailure;
            m.shown[p] = saved[p];
        }
    }
    return statusOk;
}

Status PageShownGet(uint8_t physical, uint16_t& handle, uint16_t& logical) {
    Manager& m = Ready();
    if (!m.emulation.present) return statusFailure;
    if (physical >= physicalPages) return statusBadPhysical;
    handle = m.shown[physical].handle;
    logical = m.shown[physical].logical;
    return statusOk;
}

int HandleCount() {
    return Ready().handleCount;
}

}  // namespace ems
