// Printer Setup on the headless screen: Printer Information, its Setup
// button and the two codes dialogs, and what OK and Cancel do to the codes
// in use and the pending ones.
#include <gtest/gtest.h>

#include "platform/terminal/headless_terminal.h"
#include "settings/pending_codes.h"
#include "settings/printer_config.h"
#include "settings/printer_setup_dialog.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/desktop.h"

namespace {

// Every test queues its keys, typed text and check steps on the headless terminal first and calls
// PrinterSetupRun last, because that call takes the queued input in order while the dialogs are
// open. A step queued between two keys therefore sees the screen exactly as the earlier keys left
// it.
class PrinterSetupTest : public ::testing::Test {
  protected:
    PrinterSetupTest() {
        ui::Button::pressShowMs = 0;
        app.ViewsCreate();
        // PrinterConfig and PendingCodes are globals that outlive a test, so both are reset here.
        // Without this, codes left pending by one test would be taken by OK in the next.
        PrinterConfig = PrinterConfigRecord{};
        PrinterConfigSetDefaults(PrinterConfig);
        PendingCodes = PendingCodesRecord{};
    }
    void Key(uint16_t code) { terminal.KeyPush(code); }
    void Text(std::string_view text) { terminal.TextPush(text); }
    void Step(std::function<void()> step) { terminal.StepPush(std::move(step)); }
    // The codes dialog running now, if any.
    PrinterCodesDialog* CodesDialog() const {
        // The cast gives null when Printer Information or nothing is on top, so a step can also
        // tell from it which dialog is open. It is useful only inside a step, while a dialog is
        // running.
        return dynamic_cast<PrinterCodesDialog*>(app.ModalTop());
    }
    PrinterInfoDialog* InfoDialog() const {
        return dynamic_cast<PrinterInfoDialog*>(app.ModalTop());
    }
    // Compares the settings in use, not the pending codes. With the defaults the values are "",
    // "E", "g", "@" and LPT1.
    void Active(const char* landscape, const char* bold, const char* compressed, const char* reset,
                const char* device) {
        EXPECT_EQ(PrinterConfig.landscapeCode.Text(), landscape);
        EXPECT_EQ(PrinterConfig.boldCode.Text(), bold);
        EXPECT_EQ(PrinterConfig.compressedCode.Text(), compressed);
        EXPECT_EQ(PrinterConfig.resetCode.Text(), reset);
        EXPECT_EQ(PrinterConfig.printerDevice.Text(), device);
    }

    // Must stay before app, which is built on a reference to it: members are constructed in this
    // order and destroyed in reverse.
    platform::HeadlessTerminal terminal{80, 25};
    ui::Application app{terminal};
};

TEST_F(PrinterSetupTest, PrinterInformationShowsTheSettingsInUse) {
    PrinterConfig.printerDevice.Assign("COM1");
    PrinterConfig.landscapeCode.Assign("&l1O");
    Step([&] {
        PrinterInfoDialog* dialog = InfoDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title, "Printer Information");
        EXPECT_EQ(dialog->Size(), (ui::Point{39, 9}));
        EXPECT_EQ(dialog->helpContext, 29);
        // The device is a zero-based choice: LPT1 is 0, LPT2 is 1 and COM1 is 2. Laser starts
        // checked because the landscape code in use is not empty.
        EXPECT_EQ(dialog->DataRead().device, 2);
        EXPECT_EQ(dialog->DataRead().laser, 1);
        EXPECT_TRUE(dialog->Devices()->Focused());
        EXPECT_TRUE(terminal.TextFind("Device"));
        EXPECT_TRUE(terminal.TextFind("[X] Laser"));
    });
    Key(keys::esc);
    PrinterSetupRun();
    Active("&l1O", "E", "g", "@", "COM1");
}

// A name that matches no choice falls back to index 0, and OK then writes LPT1 over the unknown
// name.
TEST_F(PrinterSetupTest, AnUnknownDeviceNamePreselectsLptOne) {
    PrinterConfig.printerDevice.Assign("PRN");
    Step([&] { EXPECT_EQ(InfoDialog()->DataRead().device, 0); });
    Key(keys::Alt('o'));
    PrinterSetupRun();
    Active("", "E", "g", "@", "LPT1");
}

// With no codes dialog confirmed there is nothing pending to take, so OK may change only the
// device. The codes differ from the defaults here to show that they are not reset either.
TEST_F(PrinterSetupTest, OkBeforeAnySetupKeepsTheCodesInUse) {
    PrinterConfig.boldCode.Assign("(s3B");
    PrinterConfig.resetCode.Assign("E");
    Key(keys::down);  // LPT2
    Key(keys::Alt('o'));
    PrinterSetupRun();
    Active("", "(s3B", "g", "E", "LPT2");
}

TEST_F(PrinterSetupTest, LaserCodesStartWithTheLandscapeDefaultAndTheCodesInUse) {
    Key(keys::tab);
    Key(keys::space);  // Laser checked, not yet confirmed
    // Setup goes by the check box as it stands now, not by the landscape code in use, which is
    // still empty.
    Key(keys::Alt('s'));
    Step([&] {
        PrinterCodesDialog* dialog = CodesDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title, "Laser Codes");
        // The dialog is 14 rows high and the division rounds down: a desktop 23 rows high would
        // give (23 - 14) / 2 = 4.
        const int top = (app.DesktopGet()->Size().y - 14) / 2;
        EXPECT_EQ(dialog->Bounds(), ui::Rect(40, top, 70, top + 14))
            << "the right half, centred vertically";
        EXPECT_EQ(app.DesktopGet()->helpContext, 32);
        ASSERT_EQ(dialog->LineCount(), 4);
        EXPECT_EQ(dialog->CodeLine(0)->Text(), "&l1O");
        EXPECT_EQ(dialog->CodeLine(1)->Text(), "E");
        EXPECT_EQ(dialog->CodeLine(2)->Text(), "g");
        EXPECT_EQ(dialog->CodeLine(3)->Text(), "@");
        EXPECT_TRUE(dialog->CodeLine(0)->Focused());
        for (const char* label : {" Landscape", "      Bold", "Compressed", "     Reset"})
            EXPECT_TRUE(terminal.TextFind(label)) << label;
    });
    // Landscape emptied, bold replaced.
    Key(keys::Ctrl('y'));
    Key(keys::tab);
    // Typing replaces the "E" already in the line instead of adding to it.
    Text("(s3B");
    Key(keys::Alt('o'));
    Step([&] {
        EXPECT_NE(InfoDialog(), nullptr) << "Printer Information stays open";
        EXPECT_EQ(app.DesktopGet()->helpContext, 29);
        EXPECT_EQ(PendingCodes.landscape.Text(), "&l1O") << "an empty line stands for the default";
        EXPECT_EQ(PendingCodes.bold.Text(), "(s3B");
        EXPECT_EQ(PrinterConfig.boldCode.Text(), "E") << "not in use before OK";
    });
    // The first Alt+O closed the codes dialog and only filled the pending codes; this one confirms
    // Printer Information and puts them in use.
    Key(keys::Alt('o'));
    PrinterSetupRun();
    Active("&l1O", "(s3B", "g", "@", "LPT1");
    EXPECT_EQ(app.DesktopGet()->helpContext, 0) << "the desktop gets its own context back";
}

// The landscape code starts as "&l2O" so that the two possible sources differ: once Printer Codes
// has cleared it, checking Laser again must bring the default "&l1O", not the old code.
TEST_F(PrinterSetupTest, PrinterCodesClearTheLandscapeCodeAndLaserThenTakesItsDefault) {
    PrinterConfig.landscapeCode.Assign("&l2O");
    PrinterConfig.boldCode.Assign("");  // an empty code shows its default
    Key(keys::tab);
    Key(keys::space);  // Laser off
    Key(keys::Alt('s'));
    Step([&] {
        PrinterCodesDialog* dialog = CodesDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title, "Printer Codes");
        EXPECT_EQ(dialog->Size(), (ui::Point{30, 12}));
        EXPECT_EQ(app.DesktopGet()->helpContext, 31);
        ASSERT_EQ(dialog->LineCount(), 3);
        EXPECT_EQ(dialog->CodeLine(0)->Text(), "E");
    });
    Key(keys::tab);
    Key(keys::Ctrl('y'));  // compressed emptied: the dot-matrix default
    Key(keys::Alt('o'));
    Step([&] {
        EXPECT_EQ(PendingCodes.landscape.Text(), "");
        EXPECT_EQ(PendingCodes.compressed.Text(), "g");
    });
    Key(keys::space);  // Laser on again (the check box still has the focus)
    Key(keys::Alt('o'));
    PrinterSetupRun();
    Active("&l1O", "E", "g", "@", "LPT1");
}

// The pending codes live outside the dialog, so they survive its cancelling. The second run opens
// no codes dialog and still puts "F" in use.
TEST_F(PrinterSetupTest, CancelKeepsTheCodesInUseAndALaterOkTakesThePendingOnes) {
    Key(keys::Alt('s'));  // Printer Codes (Laser is off)
    Text("F");
    Key(keys::Alt('o'));
    Key(keys::esc);  // Printer Information cancelled
    PrinterSetupRun();
    Active("", "E", "g", "@", "LPT1");
    EXPECT_EQ(PendingCodes.bold.Text(), "F");

    Key(keys::Alt('o'));
    PrinterSetupRun();
    Active("", "F", "g", "@", "LPT1");
}

TEST_F(PrinterSetupTest, ACancelledCodesDialogChangesNothing) {
    Key(keys::Alt('s'));
    Text("X");
    Key(keys::esc);
    Key(keys::Alt('o'));
    PrinterSetupRun();
    Active("", "E", "g", "@", "LPT1");
    // The pending bold code is the one in use, not the "X" typed before Esc.
    EXPECT_EQ(PendingCodes.bold.Text(), "E");
}

}  // namespace
