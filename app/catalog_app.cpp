#include "app/catalog_app.h"

#include <unistd.h>

#include <csignal>

#include <filesystem>

#include "app/app_commands.h"
#include "app/app_menus.h"
#include "app/command_table.h"
#include "app/commands_not_yet_built.h"
#include "app/notices.h"
#include "app/start_databases.h"
#include "app/termination_signals.h"
#include "app/utility_commands.h"
#include "app/version_line.h"
#include "catalog/windows/catalog_commands.h"
#include "catalog/windows/catalog_tables.h"
#include "engine/engine_start.h"
#include "engine/tables/table_lifecycle.h"
#include "platform/files/path_case.h"
#include "platform/terminal/key_codes.h"
#include "settings/config_file.h"
#include "ui/commands.h"
#include "ui/desktop.h"
#include "ui/help_file.h"
#include "ui/help_window.h"
#include "ui/menu_bar.h"
#include "ui/message_box.h"
#include "ui/status_line.h"
#include "ui/stream.h"

#ifndef CADENZO_DATA_DIR
#define CADENZO_DATA_DIR "/usr/local/share/cadenzo"
#endif

bool HelpInUse = false;

namespace {

// The settings' view of the application: its palette in use, its screen
// mode and its error boxes.
class AppSettingsHost : public SettingsHost {
  public:
    explicit AppSettingsHost(CatalogApp& app) : app_(app) {}
    std::span<std::uint8_t> PaletteInUse() override { return app_.PaletteInUse(); }
    std::uint16_t ScreenMode() const override { return app_.ScreenMode(); }
    void ScreenModeSet(std::uint16_t mode) override { app_.ScreenModeSwitchGet().Change(mode); }
    void ErrorNotice(const std::vector<std::string>& lines) override {
        ErrorBeep();
        ErrorBox(lines);
    }

  private:
    CatalogApp& app_;
};

std::string ExecutableDirectory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return exe.parent_path().string();
}

// The help file in the first directory that has one, or nothing.
std::string HelpFileFind(const std::vector<std::string>& directories) {
    for (const std::string& dir : directories) {
        if (dir.empty()) continue;
        std::string path = platform::PathCaseFind(dir + "/" + kHelpFileName, false);
        if (access(path.c_str(), R_OK) == 0) return path;
    }
    return {};
}

}  // namespace

std::vector<std::string> HelpDirectoriesDefault() {
    std::vector<std::string> dirs{"."};
    if (std::string exe = ExecutableDirectory(); !exe.empty()) dirs.push_back(exe);
    dirs.push_back(CADENZO_DATA_DIR);
    return dirs;
}

CatalogApp::CatalogApp(platform::TerminalBackend& terminal,
                       std::vector<std::string> helpDirectories, bool terminalWatch)
    : ui::Application(terminal),
      helpDirectories_(std::move(helpDirectories)),
      settings_(std::make_unique<AppSettingsHost>(*this)),
      terminalWatch_(terminalWatch) {
    ViewsCreate();
    versionLine_ = Insert(std::make_unique<VersionLine>());
    CommandsDisable(CommandsNotYetBuilt());
    LoadConfig(*settings_);
    DrawView();
}

CatalogApp::~CatalogApp() {
    TableClose(SongTable);
    EngineStop();
}

CatalogApp* CatalogApp::Current() {
    return dynamic_cast<CatalogApp*>(ui::Application::Current());
}

std::unique_ptr<ui::Desktop> CatalogApp::DesktopCreate(const ui::Rect& extent) {
    return std::make_unique<ui::Desktop>(ui::Rect(0, 2, extent.b.x, extent.b.y));
}

std::unique_ptr<ui::StatusLine> CatalogApp::StatusLineCreate(const ui::Rect& extent) {
    return std::make_unique<ui::StatusLine>(ui::Rect(0, extent.b.y - 1, extent.b.x, extent.b.y),
                                            CatalogStatusDefs());
}

std::unique_ptr<ui::MenuBar> CatalogApp::MenuBarCreate(const ui::Rect& extent) {
    (void)extent;
    const int width = DesktopGet() ? DesktopGet()->Size().x : Size().x;
    return std::make_unique<ui::MenuBar>(ui::Rect(0, 1, width, 2), CatalogMenuTree());
}

void CatalogApp::EventGet(ui::Event& ev) {
    // A termination request ends the innermost loop before any wait for input,
    // and once more when it arrives during the wait.
    if (TerminationSignalPending() == 0) ui::Application::EventGet(ev);
    // A closed terminal makes every wait return empty-handed.
    if (ev.Empty() && terminalWatch_ && isatty(STDIN_FILENO) == 0) TerminationRequest(SIGHUP);
    if (TerminationSignalPending() != 0) {
        LoopEnd(ev);
        return;
    }
    if (ev.IsCommand(ui::cmHelp) && !HelpInUse) {
        HelpInUse = true;
        HelpShow(ev);
        HelpInUse = false;
    }
    if (ev.kind == ui::EventKind::mousePress && ev.mouse.buttons != ui::mouseLeft) ev = ui::Event{};
}

void CatalogApp::HelpShow(ui::Event& ev) {
    const std::string path = HelpFileFind(helpDirectories_);
    auto stream = std::make_unique<ui::FileStream>(path.empty() ? std::string(kHelpFileName) : path,
                                                   ui::FileStream::Mode::read);
    auto file = std::make_unique<ui::HelpFile>(std::move(stream));
    if (!file->ok()) {
        // The help command stays in place; nothing else answers it.
        ErrorBeep();
        ui::MessageBoxRun("Error Opening Help File", ui::MessageKind::error, false);
        return;
    }
    const std::uint16_t context = HelpContextGet();
    auto window =
        std::make_unique<ui::HelpWindow>(ui::HelpWindow::DefaultBounds(), std::move(file), context);
    ExecView(std::move(window));
    ev = ui::Event{};
}

void CatalogApp::LoopEnd(ui::Event& ev) {
    ev = ui::Event{};
    ui::View* top = ModalTop();
    const ui::View* loop = top != nullptr ? top : this;
    if (loop == loopEnded_) {
        // The loop told to end fetches no more; a loop running inside it
        // does: a press being tracked (a button, a scroll bar) ends on a
        // release away from every view, so that nothing is pressed by it; a
        // window moved by keys ends on Esc. Every third fetch the end is
        // asked again, in case the loop is another at the same place.
        switch (loopEndRepeats_++ % 3) {
            case 0:
                ev.kind = ui::EventKind::mouseRelease;
                ev.mouse.where = {-1, -1};
                ev.mouse.changed = ui::mouseLeft;
                return;
            case 1:
                ev = ui::Event::Key(keys::esc);
                return;
            default:
                break;
        }
    } else {
        loopEnded_ = loop;
        loopEndRepeats_ = 0;
    }
    if (top == nullptr) {
        EndModal(ui::cmQuit);  // the main loop, without asking the windows
    } else if (dynamic_cast<ui::Group*>(top) != nullptr) {
        top->EndModal(ui::cmCancel);  // a dialog or box: as if cancelled
    } else {
        ev = ui::Event::Key(keys::esc);  // an open menu closes on Esc
    }
}

void CatalogApp::HandleEvent(ui::Event& ev) {
    ui::Application::HandleEvent(ev);
    // From Find Album and from Song Found's Detail.
    if (ev.IsBroadcast(cmShowAlbumInfo)) {
        AlbumInfoShow(*this);
        ev.Consume(this);
        return;
    }
    if (ev.kind == ui::EventKind::command) {
        if (CommandHandler handler = CommandHandlerFind(ev.message.command)) {
            handler(*this);
            ev.Consume(this);
        }
    }
}

std::uint16_t CatalogApp::Run() {
    if (!StartDatabases(*this) || TerminationSignalPending() != 0) return ui::cmQuit;
    started_ = true;
    return ui::Application::Run();
}
