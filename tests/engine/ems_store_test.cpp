#include "engine/ems/ems_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/ems/ems_manager.h"

namespace {

// The bank-switch emulation the current test runs with: the window of
// pointers or the strict remapping.
bool strictRemapping = false;

ems::Emulation WithPages(uint16_t pages) {
    ems::Emulation e;
    e.totalPages = pages;
    e.strictRemapping = strictRemapping;
    return e;
}

// The data page a physical page shows, through the manager (-1: none).
int ShownPage(uint8_t physical, uint16_t firstDataHandle) {
    uint16_t handle = 0, logical = 0;
    ems::PageShownGet(physical, handle, logical);
    if (logical == 0xFFFF || handle < firstDataHandle) return -1;
    // The store's data handles hold its pages in order; with 12 data pages
    // and 8 handles the first four hold one page and the others two.
    const int h = handle - firstDataHandle;
    return h < 4 ? h : 4 + (h - 4) * 2 + logical;
}

uint16_t FreePages() {
    uint16_t freePages = 0, total = 0;
    ems::PageCountsGet(freePages, total);
    return freePages;
}

// Every test runs with both emulations of the bank switch.
class EmsStore : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        strictRemapping = GetParam();
        unsetenv("CADENZO_EMS");
        EmsStoreStop();
        ems::EmulationSet(WithPages(256));
    }
    void TearDown() override {
        EmsStoreStop();
        ems::EmulationSet(ems::Emulation{});
        strictRemapping = false;
    }
};

INSTANTIATE_TEST_SUITE_P(Emulations, EmsStore, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "strict" : "window"; });

TEST_P(EmsStore, UnavailableWithoutAUsableManager) {
    struct Case {
        const char* what;
        ems::Emulation emulation;
    };
    ems::Emulation absent;
    absent.present = false;
    ems::Emulation old = WithPages(256);
    old.version = 0x30;
    ems::Emulation failingAllocate = WithPages(256);
    int allocations = 0;
    failingAllocate.failCall = [&allocations](ems::Call c) {
        return c == ems::Call::allocate && ++allocations == 5;
    };
    ems::Emulation failingSave = WithPages(256);
    failingSave.failCall = [](ems::Call c) { return c == ems::Call::saveMapping; };
    const Case cases[] = {{"absent", absent},
                          {"version 3.0", old},
                          {"11 free pages", WithPages(11)},
                          {"fifth allocation fails", failingAllocate},
                          {"saving a mapping fails", failingSave}};
    for (const auto& c : cases) {
        ems::EmulationSet(c.emulation);
        EmsStoreStart();
        EXPECT_FALSE(EmsStoreAvailable()) << c.what;
        EXPECT_EQ(ems::HandleCount(), 0) << c.what;
    }
}

TEST_P(EmsStore, SettingTurnsItOnOrOff) {
    struct Case {
        const char* value;
        bool wanted;
    } cases[] = {{nullptr, true}, {"", true},   {"on", true},  {"ON", true},
                 {"off", false},  {"0", false}, {"no", false}, {"1", true}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("CADENZO_EMS", c.value, 1);
        else
            unsetenv("CADENZO_EMS");
        const char* what = c.value ? c.value : "unset";
        // The program's default is the store; a caller may choose another.
        EXPECT_EQ(EmsStoreWanted(), c.wanted) << what;
        const bool set = c.value && *c.value;
        EXPECT_EQ(EmsStoreWanted(false), set && c.wanted) << what;
    }
    unsetenv("CADENZO_EMS");
}

TEST_P(EmsStore, TakesAllButFourPagesInTenHandles) {
    struct Case {
        uint16_t freePages;
        uint32_t dataPages;
    } cases[] = {{12, 8}, {13, 9}, {256, 252}, {2100, 2048}};
    for (auto c : cases) {
        EmsStoreStop();
        ems::EmulationSet(WithPages(c.freePages));
        EmsStoreStart();
        ASSERT_TRUE(EmsStoreAvailable()) << c.freePages;
        EXPECT_EQ(EmsStoreDataPages(), c.dataPages);
        EXPECT_EQ(ems::HandleCount(), 10);
        EXPECT_EQ(FreePages(), c.freePages - c.dataPages - 4);
        // Every data page can hold two cache blocks and no more.
        std::vector<uint32_t> blocks;
        while (uint32_t b = EmsBlockAllocate(6776)) blocks.push_back(b);
        EXPECT_EQ(blocks.size(), 2 * c.dataPages);
        for (uint32_t b : blocks) EmsBlockFree(b, 6776);
    }
    EmsStoreStop();
    EXPECT_EQ(ems::HandleCount(), 0);
    EXPECT_EQ(FreePages(), 2100);
}

TEST_P(EmsStore, ThreeHundredCacheBlocksInOneHundredFiftyPages) {
    EmsStoreStart();
    ASSERT_TRUE(EmsStoreAvailable());
    std::set<uint32_t> handles, pages;
    for (int i = 0; i < 300; ++i) {
        uint32_t b = EmsBlockAllocate(6776);
        ASSERT_NE(b, 0u);
        handles.insert(b);
        pages.insert(EmsBlockPage(b));
    }
    EXPECT_EQ(handles.size(), 300u);
    EXPECT_EQ(pages.size(), 150u);
    EXPECT_EQ(*pages.rbegin(), 149u);
}

TEST_P(EmsStore, FreedSpaceJoinsIntoWholePages) {
    ems::EmulationSet(WithPages(12));  // 8 data pages
    EmsStoreStart();
    ASSERT_TRUE(EmsStoreAvailable());
    std::vector<uint32_t> blocks;
    while (uint32_t b = EmsBlockAllocate(6776)) blocks.push_back(b);
    ASSERT_EQ(blocks.size(), 16u);
    EXPECT_EQ(EmsBlockAllocate(16384), 0u);
    // Free in an order that needs joining on both sides.
    for (size_t i = 0; i < blocks.size(); i += 2) EmsBlockFree(blocks[i], 6776);
    EXPECT_EQ(EmsBlockAllocate(16384), 0u);
    for (size_t i = 1; i < blocks.size(); i += 2) EmsBlockFree(blocks[i], 6776);
    // Four two-page blocks now fit, then nothing more.
    std::vector<uint32_t> large;
    while (uint32_t b = EmsBlockAllocate(32768)) large.push_back(b);
    EXPECT_EQ(large.size(), 4u);
    for (uint32_t b : large) EmsBlockFree(b, 32768);
    EXPECT_EQ(EmsBlockAllocate(16384 + 64) != 0, true);
    // Small blocks taken from the end of the first run that fits.
    uint32_t a = EmsBlockAllocate(100);
    uint32_t b = EmsBlockAllocate(64);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(EmsBlockPage(a), EmsBlockPage(b));
    EXPECT_EQ(EmsBlockMap(b) + 64, EmsBlockMap(a));
}

TEST_P(EmsStore, MappingKeepsTheFourLatestPagesAddressable) {
    ems::EmulationSet(WithPages(16));  // 12 data pages
    EmsStoreStart();
    ASSERT_TRUE(EmsStoreAvailable());
    const uint16_t firstData = 3;  // after the two bookkeeping handles
    std::vector<uint32_t> blocks;  // two per page: blocks 2p and 2p+1 in page p
    for (int i = 0; i < 24; ++i) blocks.push_back(EmsBlockAllocate(6776));
    for (size_t i = 0; i < blocks.size(); ++i) {
        uint8_t* at = EmsBlockMap(blocks[i]);
        std::memset(at, static_cast<int>(i + 1), 6776);
    }
    // Each block kept its own bytes, whatever was mapped in between.
    for (size_t i = 0; i < blocks.size(); ++i) {
        const uint8_t* at = EmsBlockMap(blocks[i]);
        EXPECT_EQ(at[0], i + 1);
        EXPECT_EQ(at[6775], i + 1);
    }
    // Pages 0..3 shown, page 0 the least recently used.
    uint8_t* p[4];
    for (int i = 0; i < 4; ++i) p[i] = EmsBlockMap(blocks[2 * i]);
    std::set<int> shown;
    for (uint8_t f = 0; f < 4; ++f) shown.insert(ShownPage(f, firstData));
    EXPECT_EQ(shown, (std::set<int>{0, 1, 2, 3}));
    // Block 1 shares page 0 with block 0: mapping it touches page 0 and
    // needs no new page; blocks are taken from the end of the free run.
    EXPECT_EQ(p[0] - EmsBlockMap(blocks[1]), 6784);
    uint8_t* fifth = EmsBlockMap(blocks[8]);  // page 4 replaces page 1
    EXPECT_EQ(fifth[0], 9);
    shown.clear();
    for (uint8_t f = 0; f < 4; ++f) shown.insert(ShownPage(f, firstData));
    EXPECT_EQ(shown, (std::set<int>{0, 2, 3, 4}));
    for (int i : {0, 2, 3}) EXPECT_EQ(p[i][0], 2 * i + 1) << i;  // still addressable
    EXPECT_EQ(EmsBlockMap(blocks[2])[0], 3);                     // page 1 came back
    shown.clear();
    for (uint8_t f = 0; f < 4; ++f) shown.insert(ShownPage(f, firstData));
    EXPECT_EQ(shown, (std::set<int>{0, 1, 3, 4}));  // in place of page 2, the oldest
    if (strictRemapping) {
        // The strict frame shows page 1 where page 2 was: the address kept
        // for page 2 now reaches page 1's bytes.
        EXPECT_EQ(p[2][0], 3);
    } else {
        EXPECT_EQ(p[2][0], 5);  // the window keeps every page where it is
    }
}

TEST_P(EmsStore, ContextSlotsRestoreTheMapping) {
    EmsStoreStart();
    ASSERT_TRUE(EmsStoreAvailable());
    std::vector<uint32_t> blocks;
    for (int i = 0; i < 12; ++i) blocks.push_back(EmsBlockAllocate(6776));
    uint8_t* first = EmsBlockMap(blocks[0]);
    std::memset(first, 0x5A, 16);
    uint8_t slot = EmsMappingSave();
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(EmsMappingSave(), 2);
    for (size_t i = 2; i < blocks.size(); i += 2) EmsBlockMap(blocks[i]);  // page 0 mapped away
    EmsMappingRestore(2);
    EmsMappingRestore(slot);
    EXPECT_EQ(first[0], 0x5A);
    EXPECT_EQ(EmsBlockMap(blocks[0]), first);  // the state came back with the mapping
    EXPECT_EQ(EmsMappingSave(), 1);
    EmsMappingRestore(1);
}

// Runs `action` in a forked child whose standard output goes to a file; returns what
// it printed.
std::string OutputOfDeath(const std::function<void()>& action, const char* name) {
    auto path = std::filesystem::temp_directory_path() /
                (std::string("cadenzo_ems_") + name + std::to_string(getpid()));
    EXPECT_EXIT(
        {
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDOUT_FILENO);
            action();
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(path);
    return text.str();
}

TEST_P(EmsStore, FatalErrorsEndTheProgram) {
    struct Case {
        const char* name;
        std::function<void()> action;
        const char* output;
    } cases[] = {
        {"ninth",
         [] {
             EmsStoreStart();
             for (int i = 0; i < 9; ++i) EmsMappingSave();
         },
         "\nEMSHeap: error 111\n"},
        {"unavailable", [] { EmsBlockAllocate(6776); }, "\nEMSHeap: error 50\n"},
        {"toolarge",
         [] {
             EmsStoreStart();
             EmsBlockAllocate(32769);
         },
         "\nEMSHeap: error 120\n"},
        {"freezero",
         [] {
             EmsStoreStart();
             EmsBlockFree(0, 6776);
         },
         "\nEMSHeap: error 130\n"},
        {"freebad",
         [] {
             EmsStoreStart();
             EmsBlockFree(0x00FFFF00u, 6776);
         },
         "\nEMSHeap: error 131\n"},
        {"badslot",
         [] {
             EmsStoreStart();
             EmsMappingRestore(3);
         },
         "\nEMSHeap: error 112\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputOfDeath(c.action, c.name), c.output) << c.name;
    }
}

TEST_P(EmsStore, ManagerRefusingAMapEndsTheProgram) {
    std::string out = OutputOfDeath(
        [] {
            bool failMaps = false;
            ems::Emulation e = WithPages(64);
            e.failCall = [&failMaps](ems::Call c) { return failMaps && c == ems::Call::mapPage; };
            ems::EmulationSet(e);
            EmsStoreStart();
            uint32_t b = EmsBlockAllocate(6776);
            failMaps = true;
            EmsBlockMap(b);
        },
        "refused");
    EXPECT_EQ(out, "\nEMSHeap: error 140\n");
}

}  // namespace
