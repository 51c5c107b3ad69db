#include "platform/ems/ems_manager.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <map>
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
    std::vector<uint32_t> pages;  // page indices inside the memfd
    std::optional<Mapping> saved;
};

struct Manager {
    bool configured = false;
    Emulation emulation;
    int fd = -1;
    uint8_t* frame = nullptr;
    std::vector<bool> pageTaken;
    uint16_t freePages = 0;
    std::map<uint16_t, Allocation> handles;
    Mapping shown;
};

Manager& M() {
    static Manager manager;
    return manager;
}

bool Fails(Call call) {
    const auto& hook = M().emulation.failCall;
    return hook && hook(call);
}

// Puts the physical page back to showing nothing (inaccessible memory).
void Unshow(uint8_t physical) {
    Manager& m = M();
    mmap(m.frame + physical * pageSize, pageSize, PROT_NONE,
         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    m.shown[physical] = Shown{};
}

bool Show(uint8_t physical, uint32_t memPage) {
    Manager& m = M();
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
    return e;
}

void EmulationSet(const Emulation& emulation) {
    Manager& m = M();
    if (m.frame == nullptr) {
        void* at = mmap(nullptr, frameSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m.frame = at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
    }
    if (m.frame != nullptr)
        for (uint8_t p = 0; p < physicalPages; ++p) Unshow(p);
    if (m.fd >= 0) close(m.fd);
    m.fd = -1;
    m.handles.clear();
    m.emulation = emulation;
    m.configured = true;
    m.pageTaken.assign(emulation.present ? emulation.totalPages : 0, false);
    m.freePages = emulation.present ? emulation.totalPages : 0;
    if (!emulation.present || m.frame == nullptr) {
        m.emulation.present = false;
        return;
    }
    m.fd = memfd_create("cadenzo-expanded-memory", MFD_CLOEXEC);
    if (m.fd < 0 || ftruncate(m.fd, static_cast<off_t>(emulation.totalPages) * pageSize) != 0) {
        if (m.fd >= 0) close(m.fd);
        m.fd = -1;
        m.emulation.present = false;
        m.freePages = 0;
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
    if (m.handles.size() >= maxHandles) return statusNoHandles;
    uint16_t h = 1;
    while (m.handles.count(h)) ++h;
    Allocation a;
    for (uint32_t i = 0; i < m.pageTaken.size() && a.pages.size() < count; ++i) {
        if (!m.pageTaken[i]) {
            m.pageTaken[i] = true;
            a.pages.push_back(i);
        }
    }
    m.freePages = static_cast<uint16_t>(m.freePages - count);
    m.handles.emplace(h, std::move(a));
    handle = h;
    return statusOk;
}

Status PagesRelease(uint16_t handle) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::release)) return statusFailure;
    auto it = m.handles.find(handle);
    if (it == m.handles.end()) return statusBadHandle;
    if (it->second.saved) return statusSaveInUse;
    for (uint8_t p = 0; p < physicalPages; ++p)
        if (m.shown[p].handle == handle) Unshow(p);
    for (uint32_t page : it->second.pages) {
        // Released memory reads as zeros when it is handed out again.
        off_t at = static_cast<off_t>(page) * pageSize;
        if (fallocate(m.fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, at, pageSize) != 0) {
            static const std::vector<uint8_t> zeros(pageSize, 0);
            ssize_t written = pwrite(m.fd, zeros.data(), pageSize, at);
            (void)written;
        }
        m.pageTaken[page] = false;
    }
    m.freePages = static_cast<uint16_t>(m.freePages + it->second.pages.size());
    m.handles.erase(it);
    return statusOk;
}

Status PageMap(uint8_t physical, uint16_t handle, uint16_t logical) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::mapPage)) return statusFailure;
    if (physical >= physicalPages) return statusBadPhysical;
    auto it = m.handles.find(handle);
    if (it == m.handles.end()) return statusBadHandle;
    if (logical == noPage) {
        Unshow(physical);
        return statusOk;
    }
    if (logical >= it->second.pages.size()) return statusBadLogical;
    if (!Show(physical, it->second.pages[logical])) return statusFailure;
    m.shown[physical] = Shown{handle, logical};
    return statusOk;
}

Status MappingSave(uint16_t handle) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::saveMapping)) return statusFailure;
    auto it = m.handles.find(handle);
    if (it == m.handles.end()) return statusBadHandle;
    if (it->second.saved) return statusSaveTaken;
    it->second.saved = m.shown;
    return statusOk;
}

Status MappingRestore(uint16_t handle) {
    Manager& m = Ready();
    if (!m.emulation.present || Fails(Call::restoreMapping)) return statusFailure;
    auto it = m.handles.find(handle);
    if (it == m.handles.end()) return statusBadHandle;
    if (!it->second.saved) return statusNothingSaved;
    Mapping saved = *it->second.saved;
    it->second.saved.reset();
    for (uint8_t p = 0; p < physicalPages; ++p) {
        // A physical page that showed nothing when the mapping was saved held
        // nothing its owner could rely on: it is left as it is, which spares
        // the remapping of pages the engine will use again.
        if (saved[p].logical == noPage) continue;
        auto owner = m.handles.find(saved[p].handle);
        if (owner == m.handles.end() || saved[p].logical >= owner->second.pages.size()) {
            Unshow(p);
        } else if (!(m.shown[p].handle == saved[p].handle &&
                     m.shown[p].logical == saved[p].logical)) {
            if (!Show(p, owner->second.pages[saved[p].logical])) return statusFailure;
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
    return static_cast<int>(Ready().handles.size());
}

}  // namespace ems
