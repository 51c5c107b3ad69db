// The application: the root group that owns the screen, the desktop, the
// menu bar and the status line, fetches every event of every loop (nested
// and menu loops included) through one overridable operation, keeps the
// set of enabled commands and the application palette, and composes the
// screen from its views before it waits for input. Every queued event (the
// command of a key or button among them) is handled before the screen is
// composed again, so that one screen update shows a key's whole effect.
//
// Below 80 by 24 the screen shows a notice instead of the views. Keys typed
// then are discarded with a tone before they reach any view, except the
// status line's quit key: it closes every loop that runs, as Esc would
// (dialogs end cancelled, menus close), and then issues the quit command, so
// the program ends as it does at full size. Mouse actions are discarded too;
// a release of a press that a view is tracking still ends the tracking, away
// from every view.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/terminal_backend.h"
#include "ui/command_set.h"
#include "ui/group.h"
#include "ui/palette.h"
#include "ui/screen.h"

namespace ui {

class Desktop;
class MenuBar;
class StatusLine;

// Smallest terminal the program works in.
inline constexpr int minimumColumns = 80;
inline constexpr int minimumRows = 24;

// Screen mode word: low byte 3 colour, 2 black and white, 7 monochrome;
// bit 8 set for the 50-row screen.
inline constexpr uint16_t screenModeColour = 3;
inline constexpr uint16_t screenModeBlackWhite = 2;
inline constexpr uint16_t screenModeMonochrome = 7;
inline constexpr uint16_t screenModeFont8x8 = 0x0100;

class Application : public Group {
  public:
    // The terminal stays the caller's; it must outlive the application.
    explicit Application(platform::TerminalBackend& terminal);
    ~Application() override;

    // The one application of the run (the latest constructed).
    static Application* Current();

    // Create the desktop, the status line and the menu bar, in that order,
    // through the creation operations, and insert them. Called by the
    // constructor of the program's application class.
    void ViewsCreate();
    virtual std::unique_ptr<Desktop> DesktopCreate(const Rect& extent);
    virtual std::unique_ptr<StatusLine> StatusLineCreate(const Rect& extent);
    virtual std::unique_ptr<MenuBar> MenuBarCreate(const Rect& extent);
    Desktop* DesktopGet() const { return desktop_; }
    MenuBar* MenuBarGet() const { return menuBar_; }
    StatusLine* StatusLineGet() const { return statusLine_; }

    // The main loop: runs until quit is accepted (every window agreed to
    // close). Returns the command that ended it.
    virtual uint16_t Run();

    // Fetch the next event. Every loop reads its events here. The default
    // takes a queued event or waits for the terminal, turns status-line keys
    // into their commands and drops commands that are disabled.
    virtual void EventGet(Event& ev);
    // Queue an event to be fetched next (after those already queued).
    void EventPut(const Event& ev);
    // Handle the events that are waiting, without blocking (tests, progress).
    void EventsPump();
    // While no input comes, wake up this often (milliseconds; negative: never)
    // to run Idle, for work that must not wait for a key (signals noticed by
    // a flag).
    void IdleIntervalSet(int ms) { idleIntervalMs_ = ms; }
    int IdleInterval() const { return idleIntervalMs_; }
    // Run an action once, ms from now on the terminal's clock, unless the
    // view it belongs to is gone by then (a button's pushed-in look). Timers
    // run between events; the wait for input ends in time for the next one,
    // and the screen is drawn again after it ran.
    void TimerStart(int ms, const View& owner, std::function<void()> action);

    // Quit (asking every window), Alt+digit window selection, Ctrl+L repaint.
    void HandleEvent(Event& ev) override;
    // The bars and the desktop follow the new size; a window run in the
    // application (help) is kept in view as the desktop keeps its own.
    void BoundsChange(const Rect& bounds) override;

    // The palette in use, chosen from the screen mode.
    PaletteSpan PaletteGet() const override { return palette_; }
    AppPalette& PaletteInUse() { return palette_; }
    PaletteMode PaletteModeGet() const;

    // The innermost non-zero help context: of the innermost modal view's
    // focused chain (a menu's highlighted entry while a menu is open), then
    // of its owners.
    uint16_t HelpContextGet() const override;

    // Commands.
    bool CommandIsEnabled(uint16_t command) const { return !disabled_.Has(command); }
    void CommandsEnable(const CommandSet& commands);
    void CommandsDisable(const CommandSet& commands);
    void CommandEnable(uint16_t command) { CommandsEnable({command}); }
    void CommandDisable(uint16_t command) { CommandsDisable({command}); }

    // Screen. Redraw composes every view and sends the changed cells at once
    // (progress boxes shown while no loop runs); RepaintAll sends every cell
    // again (after a shell or a colour change).
    void Redraw();
    void RepaintAll();
    Screen& ScreenGet() { return screen_; }
    platform::TerminalBackend& Terminal() { return terminal_; }
    // Follow the terminal's size: the application, desktop, menu bar and
    // status line are resized by their grow modes. Below 80 by 24 a notice
    // asks for a larger terminal until it grows.
    void SizeFollow();
    bool TooSmall() const { return tooSmall_; }
    // The mode word. At start its low byte follows the terminal's colours and
    // bit 8 is set when the terminal has 50 rows or more.
    uint16_t ScreenMode() const { return screenMode_; }
    // Set the mode word (the palette follows its low byte).
    void ScreenModeSet(uint16_t mode);
    // The name of the key the status line binds to the quit command, as its
    // item shows it ("F10"), or empty.
    std::string QuitKeyName() const;

    // Hand the terminal back for a shell, and take it again (full repaint).
    void Suspend();
    void Resume();

    // A tone on the speaker.
    void Tone(int hz, int ms) { terminal_.Tone(hz, ms); }

    // Framework internals: loops nest, and a view closed inside a loop is
    // destroyed only when that loop fetches its next event.
    class LoopScope {
      public:
        explicit LoopScope(Application& app) : app_(app) { ++app_.loopDepth_; }
        ~LoopScope() { --app_.loopDepth_; }
        LoopScope(const LoopScope&) = delete;
        LoopScope& operator=(const LoopScope&) = delete;

      private:
        Application& app_;
    };
    void DestroyLater(std::unique_ptr<View> view);
    void ModalPush(View* view) {
        modal_.push_back(view);
        ++modalChanges_;
    }
    void ModalPop() {
        modal_.pop_back();
        ++modalChanges_;
    }
    View* ModalTop() const { return modal_.empty() ? nullptr : modal_.back(); }

  protected:
    // Called when no event is waiting, before the screen is drawn, and at
    // every idle interval while none comes.
    virtual void Idle() {}

  private:
    void ScreenCompose();
    void TooSmallDraw();
    // A key typed while the notice shows: the quit key starts the quit from
    // every loop, any other is refused.
    void TooSmallKey(uint16_t key);
    // One step of that quit: Esc for the innermost loop, or the quit command
    // for the main loop. False when there is nothing (more) to do.
    bool QuitStep(Event& ev);
    // Wait for input, drawing first and again after each timer that ran; false
    // when the wait ended without an event.
    bool InputAwait(Event& ev);
    // Runs the timers that are due; true when one ran.
    bool TimersRun();
    // Milliseconds until the next timer is due (negative: none).
    int TimerWait() const;
    void CursorFind(Point& where, platform::CursorShape& shape) const;
    void GraveyardSweep();
    bool InputTranslate(const platform::TerminalInput& in, Event& ev);

    platform::TerminalBackend& terminal_;
    Screen screen_;
    AppPalette palette_;
    uint16_t screenMode_ = screenModeColour;
    Desktop* desktop_ = nullptr;
    MenuBar* menuBar_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    CommandSet disabled_;
    bool commandsChanged_ = false;
    std::deque<Event> pending_;
    std::vector<View*> modal_;
    struct Doomed {
        std::unique_ptr<View> view;
        int depth;
    };
    std::vector<Doomed> graveyard_;
    int loopDepth_ = 0;
    bool tooSmall_ = false;
    // The quit from the too-small notice, and the loops as they were at its
    // last step (a step that changed nothing ends it).
    bool quitFromNotice_ = false;
    uint64_t quitStepChanges_ = 0;
    int quitStepDepth_ = -1;
    uint64_t modalChanges_ = 0;
    struct Timer {
        uint32_t dueMs;
        std::shared_ptr<View*> owner;
        std::function<void()> action;
    };
    std::vector<Timer> timers_;
    int idleIntervalMs_ = -1;
    // Double-click detection.
    uint32_t lastPressMs_ = 0;
    Point lastPressAt_{-1, -1};
    uint8_t lastPressButton_ = 0;
    uint8_t buttonsHeld_ = 0;
    Application* previous_ = nullptr;
};

}  // namespace ui
