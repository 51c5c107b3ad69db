/*
 * Builds a small modal dialog, runs it on the desktop and turns the selected radio button into a
 * ReportDevice. No application, no desktop, any end but OK or a number out of range gives
 * cancelled, so a caller has one value to test for stopping.
 */
#include "reports/windows/output_device_dialog.h"

#include <array>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/cluster.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/static_text.h"

std::unique_ptr<ui::Dialog> OutputDeviceDialogCreate() {
    auto dialog = std::make_unique<ui::Dialog>(ui::Rect(1, 1, 30, 15), "Output Device");
    dialog->options |= ui::optCentre;
    dialog->flags = 0;
    dialog->helpContext = hcOutputDevice;
    dialog->Insert(std::make_unique<ui::StaticText>(dialog->Extent().Grown(-1, -2),
                                                    "\x03 Select output device"));
    auto devices = std::make_unique<ui::RadioButtons>(
        ui::Rect(0, 0, 15, 3), std::vector<std::string>{"Screen", "Printer", "File"});
    devices->options |= ui::optCentre;
    dialog->Insert(std::move(devices));
    dialog->Insert(std::make_unique<ui::Button>(ui::Rect(3, 10, 13, 12), "~O~K", ui::cmOk));
    dialog->Insert(
        std::make_unique<ui::Button>(ui::Rect(16, 10, 26, 12), "~C~ancel", ui::cmCancel));
    return dialog;
}

ReportDevice OutputDeviceAsk() {
    ui::Application* app = ui::Application::Current();
    if (!app || !app->DesktopGet()) return ReportDevice::cancelled;
    std::unique_ptr<ui::Dialog> dialog = OutputDeviceDialogCreate();
    const uint16_t result = app->DesktopGet()->ExecView(*dialog);
    if (result != ui::cmOk) return ReportDevice::cancelled;
    // The radio buttons hand over their choice as two bytes, low byte first.
    std::array<uint8_t, 2> data{};
    dialog->DataGet(data);
    const int chosen = data[0] | (data[1] << 8);
    if (chosen < 0 || chosen > 2) return ReportDevice::cancelled;
    // Buttons count from 0 but 0 means cancelled in the enum, so each moves up by one: File gives
    // bytes 2 and 0, then 2 + 1 = 3.
    return static_cast<ReportDevice>(chosen + 1);
}
