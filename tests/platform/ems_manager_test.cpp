#include "platform/ems/ems_manager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class EmsManager : public ::testing::Test {
  protected:
    void SetUp() override {
        ems::Emulation e;
        e.totalPages = 16;
        ems::EmulationSet(e);
        ASSERT_EQ(ems::PageFrameGet(frame), ems::statusOk);
    }
    void TearDown() override { ems::EmulationSet(ems::Emulation{}); }
    uint8_t* frame = nullptr;
};

TEST_F(EmsManager, AllocatesAndReleasesPages) {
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

TEST_F(EmsManager, MappedPagesAreSharedMemory) {
    uint16_t h = 0;
    ASSERT_EQ(ems::PagesAllocate(3, h), ems::statusOk);
    ASSERT_EQ(ems::PageMap(0, h, 2), ems::statusOk);
    std::memcpy(frame + 100, "page two", 8);
    // The same logical page shown at another physical page holds the same bytes.
    ASSERT_EQ(ems::PageMap(3, h, 2), ems::statusOk);
    EXPECT_EQ(std::memcmp(frame + 3 * ems::pageSize + 100, "page two", 8), 0);
    ASSERT_EQ(ems::PageMap(0, h, 1), ems::statusOk);
    EXPECT_EQ(frame[100], 0);  // a fresh page reads as zeros
    ASSERT_EQ(ems::PageMap(0, h, 2), ems::statusOk);
    EXPECT_EQ(std::memcmp(frame + 100, "page two", 8), 0);

    EXPECT_EQ(ems::PageMap(4, h, 0), ems::statusBadPhysical);
    EXPECT_EQ(ems::PageMap(0, h, 3), ems::statusBadLogical);
    EXPECT_EQ(ems::PageMap(0, h + 1, 0), ems::statusBadHandle);

    // A released page comes back zeroed.
    ASSERT_EQ(ems::PagesRelease(h), ems::statusOk);
    ASSERT_EQ(ems::PagesAllocate(16, h), ems::statusOk);
    for (uint16_t l = 0; l < 16; ++l) {
        ASSERT_EQ(ems::PageMap(1, h, l), ems::statusOk);
        EXPECT_EQ(frame[ems::pageSize + 100], 0) << l;
    }
}

TEST_F(EmsManager, SavedMappingIsRestoredOnce) {
    uint16_t h = 0, keeper = 0;
    ASSERT_EQ(ems::PagesAllocate(4, h), ems::statusOk);
    ASSERT_EQ(ems::PagesAllocate(1, keeper), ems::statusOk);
    for (uint8_t p = 0; p < 4; ++p) {
        ASSERT_EQ(ems::PageMap(p, h, p), ems::statusOk);
        frame[p * ems::pageSize] = static_cast<uint8_t>(10 + p);
    }
    ASSERT_EQ(ems::MappingSave(keeper), ems::statusOk);
    EXPECT_EQ(ems::MappingSave(keeper), ems::statusSaveTaken);
    ASSERT_EQ(ems::PageMap(0, h, 3), ems::statusOk);
    ASSERT_EQ(ems::PageMap(1, h, 3), ems::statusOk);
    EXPECT_EQ(frame[0], 13);
    EXPECT_EQ(ems::PagesRelease(keeper), ems::statusSaveInUse);
    ASSERT_EQ(ems::MappingRestore(keeper), ems::statusOk);
    for (uint8_t p = 0; p < 4; ++p) EXPECT_EQ(frame[p * ems::pageSize], 10 + p);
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
    EXPECT_EQ(frame[2 * ems::pageSize], 10);
    EXPECT_EQ(frame[3 * ems::pageSize], 13);  // page 3 was shown at save: back
}

TEST_F(EmsManager, AbsentOrFailingManager) {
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
