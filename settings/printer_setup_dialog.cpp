/*
 * Runs the printer setup dialogs and carries their result into PrinterConfig in two stages. A
 * codes dialog confirmed with OK writes only to PendingCodes; PrinterSetupRun copies those into
 * PrinterConfig when Printer Information itself is confirmed. Laser mode has no flag of its own in
 * the settings: a landscape code that is not empty stands for it. The dialogs change the desktop's
 * help context while they run, and PrinterSetupRun puts the first one back at the end.
 */
#include "settings/printer_setup_dialog.h"

#include <strings.h>

#include <array>
#include <string>
#include <vector>

#include "settings/pending_codes.h"
#include "settings/printer_config.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/label.h"
#include "ui/static_text.h"

namespace {

constexpr int kCodeLength = 10;
constexpr std::string_view kDefaultLandscape = laserDefaults.landscape;

// Finds the radio button index for a stored device name, ignoring case: "com1" gives 2.
std::uint16_t DeviceIndexOf(const std::string& name) {
    for (std::uint16_t i = 0; i < 4; ++i)
        if (strcasecmp(name.c_str(), printerDeviceNames[i]) == 0) return i;
    return 0;  // a name that is none of the four: LPT1
}

ui::Desktop* DesktopOf() {
    ui::Application* app = ui::Application::Current();
    return app ? app->DesktopGet() : nullptr;
}

// Runs a codes dialog with the desktop's help context set to its topic, and
// stores its codes on OK. Afterwards the desktop's context is Printer
// Information's again.
void CodesDialogRun(bool laser) {
    ui::Application* app = ui::Application::Current();
    ui::Desktop* desktop = DesktopOf();
    if (!app || !desktop) return;
    desktop->helpContext = laser ? hcLaserCodesDialog : hcPrinterCodesDialog;
    PrinterCodesDialog dialog(laser, app->Size().x);
    // Any other result leaves PendingCodes as it was.
    if (desktop->ExecView(dialog) == ui::cmOk) dialog.PendingStore();
    desktop->helpContext = hcPrinterInformation;
}

}  // namespace

PrinterInfoDialog::PrinterInfoDialog() : ui::Dialog(ui::Rect(1, 1, 40, 10), "Printer Information") {
    options |= ui::optCentre;
    flags = ui::windowMove;
    helpContext = hcPrinterInformation;
    Insert(std::make_unique<ui::Label>(ui::Rect(3, 2, 10, 3), "~D~evice"));
    // The button order must match printerDeviceNames, since the chosen index is looked up there.
    devices_ = Insert(std::make_unique<ui::RadioButtons>(
        ui::Rect(2, 3, 12, 7), std::vector<std::string>{"LPT1", "LPT2", "COM1", "COM2"}));
    laser_ = Insert(std::make_unique<ui::CheckBoxes>(ui::Rect(14, 4, 25, 5),
                                                     std::vector<std::string>{"Laser"}));
    Insert(std::make_unique<ui::Button>(ui::Rect(27, 2, 37, 4), "~O~K", ui::cmOk));
    Insert(std::make_unique<ui::Button>(ui::Rect(27, 4, 37, 6), "~S~etup", setupCommand));
    Insert(std::make_unique<ui::Button>(ui::Rect(27, 6, 37, 8), "~C~ancel", ui::cmCancel));
    devices_->Select();
}

// Unpacks the dialog's four data bytes, two little-endian words with the device first. The bytes
// 2, 0, 1, 0 mean COM1 with "Laser" checked.
PrinterInfoDialog::Data PrinterInfoDialog::DataRead() const {
    std::array<std::uint8_t, 4> bytes{};
    DataGet(bytes);
    return {static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)),
            static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8))};
}

void PrinterInfoDialog::DataWrite(const Data& data) {
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(data.device & 0xFF), static_cast<std::uint8_t>(data.device >> 8),
        static_cast<std::uint8_t>(data.laser & 0xFF), static_cast<std::uint8_t>(data.laser >> 8)};
    DataSet(bytes);
}

void PrinterInfoDialog::HandleEvent(ui::Event& ev) {
    ui::Dialog::HandleEvent(ev);
    if (!ev.IsCommand(setupCommand)) return;
    // The box is read as it stands now, not from PrinterConfig, so checking "Laser" and pressing
    // Setup opens Laser Codes before anything is confirmed.
    const Data data = DataRead();
    CodesDialogRun((data.laser & 1) != 0);
    ev.Consume(this);
}

// Builds one labelled input line per code and fills it. On an 80-column screen the dialog spans
// columns 40 to 70. Laser Codes has a fourth row, for landscape, and is therefore two screen lines
// taller.
PrinterCodesDialog::PrinterCodesDialog(bool laser, int screenWidth)
    : ui::Dialog(ui::Rect(screenWidth / 2, 1, screenWidth / 2 + 30, laser ? 15 : 13),
                 laser ? "Laser Codes" : "Printer Codes"),
      laser_(laser) {
    options |= ui::optCentreY;
    flags = 0;
    const PrinterCodeDefaults& defaults = laser ? laserDefaults : dotMatrixDefaults;
    struct Row {
        const char* text;
        const CountedString<10>* inUse;
        std::string_view fallback;
    };
    std::vector<Row> rows;
    // The order of these rows is the order in which PendingStore reads the lines back, so both
    // must change together.
    if (laser) rows.push_back({" Landscape", &PrinterConfig.landscapeCode, defaults.landscape});
    rows.push_back({"      Bold", &PrinterConfig.boldCode, defaults.bold});
    rows.push_back({"Compressed", &PrinterConfig.compressedCode, defaults.compressed});
    rows.push_back({"     Reset", &PrinterConfig.resetCode, defaults.reset});
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows stand two lines apart: four rows start at 2, 4, 6 and 8, with the buttons at 11;
        // three rows end at 6, with the buttons at 9.
        const int y = 2 + 2 * static_cast<int>(i);
        Insert(std::make_unique<ui::StaticText>(ui::Rect(2, y, 12, y + 1), rows[i].text));
        ui::InputLine* line =
            Insert(std::make_unique<ui::InputLine>(ui::Rect(14, y, 26, y + 1), kCodeLength));
        line->TextSet(rows[i].inUse->Empty() ? rows[i].fallback : rows[i].inUse->Text());
        // These pointers do not own the lines; Insert has taken ownership from the unique_ptr.
        lines_.push_back(line);
    }
    const int buttonTop = laser ? 11 : 9;
    Insert(
        std::make_unique<ui::Button>(ui::Rect(2, buttonTop, 12, buttonTop + 2), "~O~K", ui::cmOk));
    Insert(std::make_unique<ui::Button>(ui::Rect(16, buttonTop, 26, buttonTop + 2), "~C~ancel",
                                        ui::cmCancel));
    lines_.front()->Select();
}

void PrinterCodesDialog::PendingStore() const {
    const PrinterCodeDefaults& defaults = laser_ ? laserDefaults : dotMatrixDefaults;
    auto code = [](const ui::InputLine* line, std::string_view fallback) {
        return CountedString<10>(line->Text().empty() ? fallback : std::string_view(line->Text()));
    };
    size_t row = 0;
    PendingCodes.landscape = laser_ ? code(lines_[row++], defaults.landscape) : CountedString<10>();
    PendingCodes.bold = code(lines_[row++], defaults.bold);
    PendingCodes.compressed = code(lines_[row++], defaults.compressed);
    PendingCodes.reset = code(lines_[row++], defaults.reset);
    // Keeps a later PendingCodesEnsure from replacing these codes with those in use.
    PendingCodes.set = true;
}

void PrinterSetupRun() {
    ui::Desktop* desktop = DesktopOf();
    if (!desktop) return;
    const std::uint16_t desktopContext = desktop->helpContext;
    PrinterInfoDialog dialog;
    dialog.DataWrite({DeviceIndexOf(PrinterConfig.printerDevice.Text()),
                      static_cast<std::uint16_t>(PrinterConfig.landscapeCode.Empty() ? 0 : 1)});
    // On Cancel PrinterConfig stays untouched, but codes already confirmed in a codes dialog
    // remain pending for a later OK.
    if (desktop->ExecView(dialog) == ui::cmOk) {
        const PrinterInfoDialog::Data data = dialog.DataRead();
        // Must come before the assignments below: it may copy the codes in use, and these are
        // about to be overwritten.
        PendingCodesEnsure();
        // An index outside the four names falls back to LPT1.
        PrinterConfig.printerDevice.Assign(printerDeviceNames[data.device < 4 ? data.device : 0]);
        // The pending landscape code can be empty here, for instance when "Laser" is checked over
        // the dot-matrix defaults without opening Setup. The default then stands in, because an
        // empty code would mean laser mode off.
        if (data.laser & 1)
            PrinterConfig.landscapeCode = PendingCodes.landscape.Empty()
                                              ? CountedString<10>(kDefaultLandscape)
                                              : PendingCodes.landscape;
        else
            PrinterConfig.landscapeCode = CountedString<10>();
        PrinterConfig.boldCode = PendingCodes.bold;
        PrinterConfig.compressedCode = PendingCodes.compressed;
        PrinterConfig.resetCode = PendingCodes.reset;
    }
    // The codes dialogs left their topic on the desktop; it gets its own back.
    desktop->helpContext = desktopContext;
}
