// CatalogApp: the one application object of the program. It builds the
// screen (version line, menu bar, desktop, status line), reads the settings,
// opens the tables before the event loop runs and closes them after it,
// answers F1 with the help window, drops mouse presses other than the left
// button, and routes the program's commands to their handlers.
//
// Shutdown: the quit command ends the loop once every window agrees; a
// SIGHUP or SIGTERM, or a terminal that has gone, ends every loop between two
// events without asking. Either
// way destruction closes the tables, stops the engine and then destroys the
// windows (report windows erase their page files), and the terminal is given
// back by its owner.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "settings/settings_host.h"
#include "ui/application.h"
#include "ui/screen_mode.h"
#include "ui/view_ref.h"

class VersionLine;

// Where the help file is looked for, in order: the current directory, the
// directory of the executable, the install's data directory.
std::vector<std::string> HelpDirectoriesDefault();

inline constexpr const char* kHelpFileName = "CDZHELP.HLP";

// True while the help window is being prepared or shown.
extern bool HelpInUse;

class CatalogApp : public ui::Application {
  public:
    // The terminal stays the caller's. Settings are read from the current
    // directory; the help file is looked for in `helpDirectories`. With
    // `terminalWatch`, standard input is watched: once it is no longer a
    // terminal (the terminal was closed while SIGHUP was kept from the
    // program), the program shuts down as on SIGHUP.
    explicit CatalogApp(platform::TerminalBackend& terminal,
                        std::vector<std::string> helpDirectories = HelpDirectoriesDefault(),
                        bool terminalWatch = false);
    ~CatalogApp() override;

    static CatalogApp* Current();

    std::unique_ptr<ui::Desktop> DesktopCreate(const ui::Rect& extent) override;
    std::unique_ptr<ui::StatusLine> StatusLineCreate(const ui::Rect& extent) override;
    std::unique_ptr<ui::MenuBar> MenuBarCreate(const ui::Rect& extent) override;
    void EventGet(ui::Event& ev) override;
    void HandleEvent(ui::Event& ev) override;
    // StartDatabases, then the event loop when it allows.
    std::uint16_t Run() override;

    // The open catalogue windows, so that a command finds the one open.
    ui::ViewRef<ui::View> songEntryWindow;
    ui::ViewRef<ui::View> findSongWindow;
    ui::ViewRef<ui::View> findAlbumWindow;
    ui::ViewRef<ui::View> albumEntryWindow;
    ui::ViewRef<ui::View> albumInfoWindow;

    // The framework's screen-mode change (it asks the terminal for the rows;
    // at the end the terminal's own size is asked back).
    ui::ScreenModeSwitch& ScreenModeSwitchGet() { return screenModeSwitch_; }

    // The settings' view of this application.
    SettingsHost& Settings() { return *settings_; }
    VersionLine* VersionLineGet() const { return versionLine_; }
    const std::vector<std::string>& HelpDirectories() const { return helpDirectories_; }

    // Whether the event loop ran (false when start-up ended the program).
    bool Started() const { return started_; }

  private:
    void HelpShow(ui::Event& ev);
    // Ends the innermost running loop after a termination request; each loop
    // that then fetches an event ends in turn, a press being tracked too.
    void LoopEnd(ui::Event& ev);

    std::vector<std::string> helpDirectories_;
    ui::ScreenModeSwitch screenModeSwitch_{*this};
    std::unique_ptr<SettingsHost> settings_;
    VersionLine* versionLine_ = nullptr;
    bool started_ = false;
    bool terminalWatch_ = false;
    // The loop LoopEnd last ended, and how often it fetched again since.
    const ui::View* loopEnded_ = nullptr;
    int loopEndRepeats_ = 0;
};
