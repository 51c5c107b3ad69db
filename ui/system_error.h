// The system-error box: when writing to a device fails in a way that may pass
// (a printer out of paper, off line or busy), the user is asked to retry or
// cancel. Failures that cannot pass (a bad handle, a closed pipe) are not
// asked about.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

enum class DeviceTrouble { notReady, outOfPaper, busy };

// The trouble a system error number stands for, or nothing when it cannot
// pass by itself.
std::optional<DeviceTrouble> DeviceTroubleOf(int error);
// The line the box shows, e.g. "LPT1 is out of paper".
std::string DeviceTroubleText(DeviceTrouble trouble, std::string_view device);

// Asked on a failure that may pass: true to retry.
using DeviceErrorAsk = std::function<bool(std::string_view device, int error)>;

// The framework's box, run modally on the desktop: "~R~etry" (the default)
// and "~C~ancel". True for retry.
bool SystemErrorAsk(std::string_view device, int error);

// Writes all of `data` with `writer` (a write call: bytes written, or -1 and
// errno). A failure that may pass asks `ask` and retries while it says so.
// False when a write failed for good or the user cancelled.
bool DeviceWriteWith(const std::function<ssize_t(const void*, size_t)>& writer,
                     std::string_view data, std::string_view device,
                     const DeviceErrorAsk& ask = SystemErrorAsk);
// The same on a file descriptor.
bool DeviceWrite(int fd, std::string_view data, std::string_view device,
                 const DeviceErrorAsk& ask = SystemErrorAsk);

}  // namespace ui
