#include "platform/ems/ems_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Every test runs against both emulations of the bank switch: the window of
// pointers and the strict remapping. Contents are reached through the window,
// which in the strict emulation is the frame itself.
class EmsManager : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ems::Emulation e;
        e.totalPages = 16;
        e.strictRemapping = GetParam();
        ems::EmulationSet(e);
        ASSERT_EQ(ems::PageFrameGet(frame), ems::statusOk);
        ASSERT_EQ(ems::PageWindowGet(window), ems::statusOk);
    }
    void TearDown() override { ems::EmulationSet(ems::Emulation{}); }
    uint8_t* At(int physical, int offset = 0) const { return window[physical] + offset; }
    uint8_t* frame = nullptr;
    uint8_t* const* window = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Emulations, EmsManager, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "strict" : "window"; });

TEST_P(EmsManager, AllocatesAndReleasesPages) {
    uint16_t freePages = 0, total = 0;
    ASSERT_EQ(ems::PageCountsGet(freePages, total), ems::statusOk);
    EXPECT_EQ(freePages, 16);
    EXPECT_EQ(total, 16);
    uint16_t a = 0, b = 0, c = 0;
    ASSERT_EQ(ems::PagesAllocate(10, a), ems::statusOk);
    EXPECT_EQ(ems::PagesAllocate(7, b), ems::statusTooFewPages);
    ASSERT_EQ(ems::PagesAllocate(6, b), ems::statusOk);
    EXPECT_NE(a, b);
    ems::PageCountsGet(freePages, total);
    EXPECT_EQ(freePages, 0);
    EXPECT_EQ(ems::PagesRelease(a), ems::statusOk);
    EXPECT_EQ(ems::PagesRelease(a), ems::statusBadHandle);
    ASSERT_EQ(ems::PagesAllocate(10, c), ems::statusOk);
    EXPECT_EQ(ems::HandleCount(), 2);
}

TEST_P(EmsManager, MappedPagesAreSharedMemory) {
    uint16_t h = 0;
    ASSERT_EQ(ems::PagesAllocate(3, h), ems::statusOk);
    ASSERT_EQ(ems::PageMap(0, h, 2), ems::statusOk);
    std::memcpy(At(0, 100), "page two", 8);
    // The same logical page shown at another physical page holds the same bytes.
    ASSERT_EQ(ems::PageMap(3, h, 2), ems::statusOk);
    EXPECT_EQ(std::memcmp(At(3, 100), "page two", 8), 0);
    ASSERT_EQ(ems::PageMap(0, h, 1), ems::statusOk);
    EXPECT_EQ(*At(0, 100), 0);  // a fresh page reads as zeros
    ASSERT_EQ(ems::PageMap(0, h, 2), ems::statusOk);
    EXPECT_EQ(std::memcmp(At(0, 100), "page two", 8), 0);

    EXPECT_EQ(ems::PageMap(4, h, 0), ems::statusBadPhysical);
    EXPECT_EQ(ems::PageMap(0, h, 3), ems::statusBadLogical);
    EXPECT_EQ(ems::PageMap(0, h + 1, 0), ems::statusBadHandle);

    // A released page comes back zeroed.
    ASSERT_EQ(ems::PagesRelease(h), ems::statusOk);
    ASSERT_EQ(ems::PagesAllocate(16, h), ems::statusOk);
    for (uint16_t l = 0; l < 16; ++l) {
        ASSERT_EQ(ems::PageMap(1, h, l), ems::statusOk);
        EXPECT_EQ(*At(1, 100), 0) << l;
    }
}

TEST_P(EmsManager, SavedMappingIsRestoredOnce) {
    uint16_t h = 0, keeper = 0;
    ASSERT_EQ(ems::PagesAllocate(4, h), ems::statusOk);
    ASSERT_EQ(ems::PagesAllocate(1, keeper), ems::statusOk);
    for (uint8_t p = 0; p < 4; ++p) {
        ASSERT_EQ(ems::PageMap(p, h, p), ems::statusOk);
        *At(p) = static_cast<uint8_t>(10 + p);
    }
    ASSERT_EQ(ems::MappingSave(keeper), ems::statusOk);
    EXPECT_EQ(ems::MappingSave(keeper), ems::statusSaveTaken);
    ASSERT_EQ(ems::PageMap(0, h, 3), ems::statusOk);
    ASSERT_EQ(ems::PageMap(1, h, 3), ems::statusOk);
    EXPECT_EQ(*At(0), 13);
    EXPECT_EQ(ems::PagesRelease(keeper), ems::statusSaveInUse);
    ASSERT_EQ(ems::MappingRestore(keeper), ems::statusOk);
    for (uint8_t p = 0; p < 4; ++p) EXPECT_EQ(*At(p), 10 + p);
    EXPECT_EQ(ems::MappingRestore(keeper), ems::statusNothingSaved);

    // A physical page that showed nothing when saved keeps what it shows.
    ASSERT_EQ(ems::PageMap(2, h, 0xFFFF), ems::statusOk);
    ASSERT_EQ(ems::MappingSave(keeper), ems::statusOk);
    ASSERT_EQ(ems::PageMap(2, h, 0), ems::statusOk);
    ASSERT_EQ(ems::PageMap(3, h, 0), ems::statusOk);
    ASSERT_EQ(ems::MappingRestore(keeper), ems::statusOk);
    uint16_t shownHandle = 0, shownLogical = 0;
    ASSERT_EQ(ems::PageShownGet(2, shownHandle, shownLogical), ems::statusOk);
    EXPECT_EQ(shownHandle, h);
    EXPECT_EQ(shownLogical, 0);
    EXPECT_EQ(*At(2), 10);
    EXPECT_EQ(*At(3), 13);  // page 3 was shown at save: back
}

// The difference between the two: an address taken before a switch reaches
// its own page in the window, but shows the newly mapped page in the strict
// frame; a physical page showing nothing is inaccessible in both.
TEST_P(EmsManager, AddressKeptAcrossASwitch) {
    uint16_t h = 0;
    ASSERT_EQ(ems::PagesAllocate(2, h), ems::statusOk);
    ASSERT_EQ(ems::PageMap(1, h, 1), ems::statusOk);
    *At(1, 8) = 0x11;
    ASSERT_EQ(ems::PageMap(1, h, 0), ems::statusOk);
    *At(1, 8) = 0x22;
    ASSERT_EQ(ems::PageMap(1, h, 1), ems::statusOk);
    uint8_t* kept = At(1, 8);
    ASSERT_EQ(*kept, 0x11);
    ASSERT_EQ(ems::PageMap(1, h, 0), ems::statusOk);
    EXPECT_EQ(*kept, GetParam() ? 0x22 : 0x11);
    EXPECT_EQ(At(1) == frame + ems::pageSize, GetParam());

    ASSERT_EQ(ems::PageMap(1, h, 0xFFFF), ems::statusOk);
    EXPECT_EQ(At(1), frame + ems::pageSize);
    EXPECT_DEATH(*static_cast<volatile uint8_t*>(At(1, 8)) = 1, "");
}

TEST(EmsManagerEmulation, StrictRemappingChosenFromTheEnvironment) {
    unsetenv("CADENZO_EMS_STRICT");
    EXPECT_FALSE(ems::EmulationDefault().strictRemapping);
    setenv("CADENZO_EMS_STRICT", "1", 1);
    EXPECT_TRUE(ems::EmulationDefault().strictRemapping);
    unsetenv("CADENZO_EMS_STRICT");
}

TEST_P(EmsManager, AbsentOrFailingManager) {
    ems::Emulation absent;
    absent.present = false;
    ems::EmulationSet(absent);
    EXPECT_FALSE(ems::ManagerPresent());
    uint8_t v = 0;
    EXPECT_NE(ems::VersionGet(v), ems::statusOk);

    ems::Emulation failing;
    failing.totalPages = 8;
    failing.failCall = [](ems::Call c) { return c == ems::Call::mapPage; };
    ems::EmulationSet(failing);
    EXPECT_TRUE(ems::ManagerPresent());
    uint16_t h = 0;
    ASSERT_EQ(ems::PagesAllocate(1, h), ems::statusOk);
    EXPECT_EQ(ems::PageMap(0, h, 0), ems::statusFailure);
}

}  // namespace
