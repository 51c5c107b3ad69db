/*
 * Turns a failed device write into a decision to retry or give up. DeviceWrite wraps a file
 * descriptor's write call and hands it to DeviceWriteWith, which loops until the data is out. On a
 * failure the loop lets DeviceTroubleOf sort the error number, and only a number that maps to a
 * trouble reaches the ask callback, by default the modal box of SystemErrorAsk.
 */
#include "ui/system_error.h"

#include <unistd.h>

#include <cerrno>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/static_text.h"

namespace ui {

std::optional<DeviceTrouble> DeviceTroubleOf(int error) {
    switch (error) {
        case ENOSPC:
            return DeviceTrouble::outOfPaper;
        case EIO:
        case ENXIO:
        case ENODEV:
#ifdef ENOMEDIUM
        case ENOMEDIUM:
#endif
        case ETIMEDOUT:
            return DeviceTrouble::notReady;
        case EBUSY:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where both names have one value, a second case label for it would not compile.
        case EWOULDBLOCK:
#endif
            return DeviceTrouble::busy;
        default:
            return std::nullopt;
    }
}

std::string DeviceTroubleText(DeviceTrouble trouble, std::string_view device) {
    std::string name(device);
    switch (trouble) {
        case DeviceTrouble::outOfPaper:
            return name + " is out of paper";
        case DeviceTrouble::busy:
            return name + " is busy";
        case DeviceTrouble::notReady:
            break;
    }
    return name + " is not ready";
}

bool SystemErrorAsk(std::string_view device, int error) {
    Application* app = Application::Current();
    // With no desktop to show the box on, the answer is cancel, so a writing loop ends rather than
    // retrying unasked.
    if (!app || !app->DesktopGet()) return false;
    // A direct caller may pass a number that maps to no trouble; the box then says "not ready".
    const DeviceTrouble trouble = DeviceTroubleOf(error).value_or(DeviceTrouble::notReady);
    auto box = std::make_unique<Dialog>(Rect(0, 0, 40, 9), "Device Error");
    box->options |= optCentre;
    box->flags = 0;
    box->Insert(std::make_unique<StaticText>(
        Rect(2, 2, 38, 4),
        "\x03" + DeviceTroubleText(trouble, device) + "\n\x03" + "Retry, or cancel the output?"));
    box->Insert(std::make_unique<Button>(Rect(7, 5, 18, 7), "~R~etry", cmOk, buttonDefault));
    box->Insert(std::make_unique<Button>(Rect(22, 5, 33, 7), "~C~ancel", cmCancel));
    app->Tone(220, 200);
    return app->DesktopGet()->ExecView(std::move(box)) == cmOk;
}

bool DeviceWriteWith(const std::function<ssize_t(const void*, size_t)>& writer,
                     std::string_view data, std::string_view device, const DeviceErrorAsk& ask) {
    size_t done = 0;
    while (done < data.size()) {
        // Cleared so that a writer that fails without setting errno does not leave an older error
        // to be read below; 0 maps to no trouble and ends the write.
        errno = 0;
        const ssize_t n = writer(data.data() + done, data.size() - done);
        if (n > 0) {
            // Short writes go on from where they stopped: if 4 of 10 bytes are taken, the next
            // call gets the remaining 6.
            done += static_cast<size_t>(n);
            continue;
        }
        // A write that takes nothing sets no error, so it counts as a full device and is asked
        // about instead of looping silently.
        const int error = n == 0 ? ENOSPC : errno;
        if (error == EINTR) continue;
        if (!DeviceTroubleOf(error) || !ask || !ask(device, error)) return false;
    }
    return true;
}

bool DeviceWrite(int fd, std::string_view data, std::string_view device,
                 const DeviceErrorAsk& ask) {
    return DeviceWriteWith([fd](const void* p, size_t n) { return ::write(fd, p, n); }, data,
                           device, ask);
}

}  // namespace ui
