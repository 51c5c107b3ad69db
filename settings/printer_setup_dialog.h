// Printer Setup (command 234): the Printer Information dialog chooses the
// device (LPT1, LPT2, COM1, COM2) and whether the printer is a laser
// printer; its Setup button (command 236, answered inside the dialog) opens
// Laser Codes or Printer Codes, whose OK puts the typed codes into
// PendingCodes (an empty line stands for the default of that kind of
// printer). Printer Information's OK takes the device and the pending codes
// into PrinterConfig: with "Laser" checked the landscape code is the pending
// one or "&l1O", without it empty (laser mode off). Nothing else changes the
// codes in use, and nothing here saves them.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/cluster.h"
#include "ui/dialog.h"
#include "ui/input_line.h"

inline constexpr std::uint16_t hcPrinterInformation = 29;
inline constexpr std::uint16_t hcPrinterCodesDialog = 31;
inline constexpr std::uint16_t hcLaserCodesDialog = 32;

// The device names in the order of the radio buttons.
inline constexpr const char* printerDeviceNames[] = {"LPT1", "LPT2", "COM1", "COM2"};

class PrinterInfoDialog : public ui::Dialog {
  public:
    static constexpr std::uint16_t setupCommand = 236;

    // The data record: the device index and the "Laser" box (1 checked).
    struct Data {
        std::uint16_t device = 0;
        std::uint16_t laser = 0;
    };

    PrinterInfoDialog();

    Data DataRead() const;
    void DataWrite(const Data& data);
    ui::RadioButtons* Devices() const { return devices_; }
    ui::CheckBoxes* Laser() const { return laser_; }

    void HandleEvent(ui::Event& ev) override;

  private:
    ui::RadioButtons* devices_ = nullptr;
    ui::CheckBoxes* laser_ = nullptr;
};

// Laser Codes (laser) or Printer Codes: a code line per row, each starting
// with the code in use or, when that is empty, the default of its kind.
class PrinterCodesDialog : public ui::Dialog {
  public:
    // `screenWidth`: the dialog stands in the right half of the screen.
    PrinterCodesDialog(bool laser, int screenWidth);

    // The code lines, landscape first for Laser Codes.
    int LineCount() const { return static_cast<int>(lines_.size()); }
    ui::InputLine* CodeLine(int row) const { return lines_.at(static_cast<size_t>(row)); }
    // Puts the typed codes (or the defaults for empty lines) into PendingCodes.
    void PendingStore() const;

  private:
    bool laser_;
    std::vector<ui::InputLine*> lines_;
};

// Command 234 on the running application's desktop.
void PrinterSetupRun();
