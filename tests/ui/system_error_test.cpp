/*
 * Checks how device errors are sorted into troubles, how a write loop reacts to them, and how the
 * question box is answered. The write tests use a scripted device and a callback in place of the
 * box, so no screen is needed there. The box test runs on the headless harness, where input must
 * be queued before the call that waits for it.
 */
#include "ui/system_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>

#include "tests/ui/support/ui_harness.h"

namespace ui {
namespace {

TEST(SystemErrorTest, ErrorsThatMayPass) {
    struct Case {
        int error;
        std::optional<DeviceTrouble> trouble;
    } cases[] = {{ENOSPC, DeviceTrouble::outOfPaper},
                 {EIO, DeviceTrouble::notReady},
                 {ENXIO, DeviceTrouble::notReady},
                 {EBUSY, DeviceTrouble::busy},
                 {EAGAIN, DeviceTrouble::busy},
                 {EBADF, std::nullopt},
                 {EPIPE, std::nullopt},
                 {EACCES, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(DeviceTroubleOf(c.error), c.trouble) << c.error;
    EXPECT_EQ(DeviceTroubleText(DeviceTrouble::outOfPaper, "LPT1"), "LPT1 is out of paper");
}

// A device that takes at most 4 bytes a call and fails with the scripted
// errors first.
struct FakeDevice {
    // Used up one per call before any byte is taken; an empty queue means every call succeeds.
    std::deque<int> failures;
    std::string written;
    ssize_t operator()(const void* p, size_t n) {
        if (!failures.empty()) {
            errno = failures.front();
            failures.pop_front();
            return -1;
        }
        n = std::min<size_t>(n, 4);
        written.append(static_cast<const char*>(p), n);
        return static_cast<ssize_t>(n);
    }
};

TEST(SystemErrorTest, RetryWritesEverythingCancelStops) {
    FakeDevice device{{ENOSPC, EINTR, EIO}, ""};
    std::vector<int> asked;
    auto retry = [&](std::string_view name, int error) {
        EXPECT_EQ(name, "LPT1");
        asked.push_back(error);
        return true;
    };
    // Three calls fail, then the 18 bytes go out as 4, 4, 4, 4 and 2, so a short write must
    // continue where it stopped. std::ref keeps the calls on this object, whose written text is
    // read below.
    EXPECT_TRUE(DeviceWriteWith(std::ref(device), "Song List Report\r\n", "LPT1", retry));
    EXPECT_EQ(device.written, "Song List Report\r\n");
    EXPECT_EQ(asked, (std::vector<int>{ENOSPC, EIO}));  // EINTR is retried silently

    FakeDevice off{{EIO, EIO}, ""};
    int asks = 0;
    EXPECT_FALSE(DeviceWriteWith(std::ref(off), "text", "LPT2", [&](std::string_view, int) {
        ++asks;
        return false;
    }));
    // A second EIO is still queued, so asking again after the refusal would count 2.
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(off.written, "");

    FakeDevice broken{{EBADF}, ""};
    // Returning true here means a wrongly asked question would also lead to a successful retry and
    // fail the outer check.
    EXPECT_FALSE(DeviceWriteWith(std::ref(broken), "text", "COM1", [&](std::string_view, int) {
        ADD_FAILURE() << "a bad handle is not asked about";
        return true;
    }));
}

TEST(SystemErrorTest, TheBoxAsksRetryOrCancel) {
    uitest::UiHarness ui;
    bool shown = false;
    // The step runs while the box is waiting, the only time its text can be seen; Enter then
    // answers Retry.
    ui.Step([&] {
          shown = ui.Shows("LPT1 is out of paper") && ui.Shows("Retry") && ui.Shows("Cancel");
      }).Key(keys::enter);
    EXPECT_TRUE(SystemErrorAsk("LPT1", ENOSPC));
    EXPECT_TRUE(shown);
    EXPECT_EQ(ui.terminal.Tones().size(), 1u);
    ui.Key(keys::esc);
    EXPECT_FALSE(SystemErrorAsk("LPT1", EIO));
    ui.Key(keys::Alt('C'));
    EXPECT_FALSE(SystemErrorAsk("LPT1", EIO));
    EXPECT_TRUE(ui.Desktop().Windows().empty());
}

}  // namespace
}  // namespace ui
