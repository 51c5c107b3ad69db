// The application: event fetching, the main loop, composing the screen.
#include "ui/application.h"

#include <algorithm>

#include "ui/desktop.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"
#include "ui/too_small_notice.h"
#include "ui/window.h"

namespace ui {

namespace {
// The application created last. Each constructor keeps the former value in previous_ and the
// destructor puts it back, so nested applications must end in reverse order of creation.
Application* current = nullptr;
constexpr uint32_t doubleClickMs = 400;

constexpr int fiftyRows = 50;
constexpr int twentyFiveRows = 25;
constexpr int refusedToneHz = 220;
constexpr int refusedToneMs = 200;

uint16_t ModeFromColours(int colours) {
    if (colours >= 8) return screenModeColour;
    if (colours > 0) return screenModeBlackWhite;
    return screenModeMonochrome;
}

// The mode word of the screen the terminal has at start.
uint16_t ModeFromTerminal(const platform::TerminalBackend& terminal) {
    const uint16_t font = terminal.Rows() >= fiftyRows ? screenModeFont8x8 : 0;
    return static_cast<uint16_t>(ModeFromColours(terminal.ColourCount()) | font);
}

// True once a clock reading has reached a time, across the clock's wrap.
bool Reached(uint32_t now, uint32_t due) {
    // The unsigned difference is read as signed. With due at 0xFFFFFFF0, a reading of 0x10 gives
    // 32 and has reached it, while 0xFFFFFFE0 gives -16 and has not. This holds for spans below
    // 2^31 ms, about 24 days.
    return static_cast<int32_t>(now - due) >= 0;
}

PaletteMode PaletteModeFor(uint16_t mode) {
    switch (mode & 0xFF) {
        case screenModeMonochrome:
            return PaletteMode::monochrome;
        case screenModeBlackWhite:
            return PaletteMode::blackWhite;
        default:
            return PaletteMode::colour;
    }
}
}  // namespace

// The views never get less than the minimum size to lay themselves out in, while screen_ takes the
// terminal's true size. When the two differ, tooSmall_ makes ScreenCompose draw the notice instead
// of the views.
Application::Application(platform::TerminalBackend& terminal)
    : Group(Rect(0, 0, std::max(terminal.Columns(), minimumColumns),
                 std::max(terminal.Rows(), minimumRows))),
      terminal_(terminal),
      screen_(terminal.Columns(), terminal.Rows()),
      screenMode_(ModeFromTerminal(terminal)) {
    previous_ = current;
    current = this;
    palette_ = StandardPalette(PaletteModeFor(screenMode_));
    state |= stateSelected | stateFocused | stateActive;
    tooSmall_ = terminal.Columns() < minimumColumns || terminal.Rows() < minimumRows;
}

Application::~Application() {
    // The views are destroyed while current and the members still stand, because their destructors
    // may call back into the application.
    graveyard_.clear();
    ChildrenDestroy();
    if (current == this) current = previous_;
}

Application* Application::Current() {
    return current;
}

// A create method may return null to leave its part out, so desktop_ and statusLine_ are tested
// before use. The desktop fills the rows between the menu bar's first row and the status line's
// last.
void Application::ViewsCreate() {
    const Rect r = Extent();
    if (auto d = DesktopCreate(r)) desktop_ = Insert(std::move(d));
    if (auto s = StatusLineCreate(r)) statusLine_ = Insert(std::move(s));
    if (auto m = MenuBarCreate(r)) menuBar_ = Insert(std::move(m));
}

std::unique_ptr<Desktop> Application::DesktopCreate(const Rect& extent) {
    return std::make_unique<Desktop>(Rect(0, 1, extent.b.x, extent.b.y - 1));
}

std::unique_ptr<StatusLine> Application::StatusLineCreate(const Rect& extent) {
    std::vector<StatusDef> defs{
        StatusDef{0, 0xFFFF, {StatusItem{"~Alt+X~ Exit", keys::Alt('X'), cmQuit}}}};
    return std::make_unique<StatusLine>(Rect(0, extent.b.y - 1, extent.b.x, extent.b.y),
                                        std::move(defs));
}

std::unique_ptr<MenuBar> Application::MenuBarCreate(const Rect& extent) {
    return std::make_unique<MenuBar>(Rect(0, 0, extent.b.x, 1), std::vector<MenuItem>{});
}

uint16_t Application::Run() {
    StateSet(stateModal, true);
    const uint16_t result = Execute();
    StateSet(stateModal, false);
    // A quit begun at the notice must not carry over into a later run.
    quitFromNotice_ = false;
    return result;
}

void Application::EventPut(const Event& ev) {
    pending_.push_back(ev);
}

// Handles what is already waiting without waiting for more, then draws once. EventGet can come
// back empty, as for a resize, and the loop goes on.
void Application::EventsPump() {
    LoopScope scope(*this);
    while (!pending_.empty() || terminal_.InputPending()) {
        Event ev;
        EventGet(ev);
        if (!ev.Empty()) HandleEvent(ev);
    }
    GraveyardSweep();
    Redraw();
}

// Turns one terminal input into an event. False means there is nothing for the views: the input
// was empty, was dealt with here, or was held back because the terminal is too small.
bool Application::InputTranslate(const platform::TerminalInput& in, Event& ev) {
    using platform::InputKind;
    using platform::MouseAction;
    switch (in.kind) {
        case InputKind::none:
            return false;
        case InputKind::resize:
            SizeFollow();
            return false;
        case InputKind::refused:
            Tone(refusedToneHz, refusedToneMs);
            return false;
        case InputKind::key:
            if (tooSmall_) {
                TooSmallKey(in.key);
                return false;
            }
            ev = Event::Key(in.key, in.charCode);
            return true;
        case InputKind::mouse:
            break;
    }
    if (tooSmall_) {
        // Nothing reaches the views, but a press being tracked ends, away
        // from every view so that nothing is pressed by it.
        const bool ending = in.action == MouseAction::release && buttonsHeld_ != 0;
        // The earlier held state has been read just before, so a release passes only if a press
        // was under way.
        buttonsHeld_ = in.buttons;
        if (!ending) return false;
        ev = Event{};
        ev.kind = EventKind::mouseRelease;
        ev.mouse.where = {-1, -1};
        ev.mouse.changed = in.changed;
        return true;
    }
    ev = Event{};
    ev.mouse.where = {in.x, in.y};
    ev.mouse.buttons = in.buttons;
    ev.mouse.changed = in.changed;
    switch (in.action) {
        case MouseAction::press: {
            ev.kind = EventKind::mousePress;
            // The unsigned difference stays right across the clock's wrap. Presses of one button
            // on one cell at 1000 and 1400 ms make a double click, at 1000 and 1401 they do not.
            const bool quick = in.timeMs - lastPressMs_ <= doubleClickMs;
            ev.mouse.doubleClick =
                quick && lastPressAt_ == ev.mouse.where && lastPressButton_ == in.changed;
            // A third quick press starts a new pair.
            lastPressMs_ = ev.mouse.doubleClick ? 0 : in.timeMs;
            lastPressAt_ = ev.mouse.where;
            lastPressButton_ = in.changed;
            // A time of 0 would still look recent while the clock itself is near 0, so the
            // position also moves to where no press can match it.
            if (ev.mouse.doubleClick) lastPressAt_ = {-1, -1};
            break;
        }
        case MouseAction::release:
            ev.kind = EventKind::mouseRelease;
            break;
        case MouseAction::move:
            ev.kind = in.buttons ? EventKind::mouseDrag : EventKind::mouseMove;
            break;
        case MouseAction::wheelUp:
        case MouseAction::wheelDown:
            ev.kind = EventKind::mouseWheel;
            ev.mouse.wheel = in.action == MouseAction::wheelUp ? -1 : 1;
            break;
    }
    buttonsHeld_ = in.buttons;
    return true;
}

// Gives one event or leaves ev empty. Queued events come first. Otherwise dead views are swept,
// timers run, a pending quit takes a step and Idle works, and the queue is tried again because
// timers and Idle may have filled it. Only then is input awaited. Last, a key known to the status
// line becomes its command, and a disabled command is dropped.
void Application::EventGet(Event& ev) {
    ev = Event{};
    auto queued = [&] {
        if (pending_.empty()) return false;
        ev = pending_.front();
        pending_.pop_front();
        return true;
    };
    if (!queued()) {
        GraveyardSweep();
        TimersRun();
        // The step's event returns at once, so its Esc is not turned into a status line command
        // and its cmQuit is not dropped as disabled.
        if (quitFromNotice_ && QuitStep(ev)) return;
        if (!terminal_.InputPending()) Idle();
        if (!queued() && !InputAwait(ev)) return;
    }
    if (ev.kind == EventKind::keyPress) {
        if (ev.key.code == keys::Ctrl('L')) {
            RepaintAll();
            ev = Event{};
            return;
        }
        if (statusLine_) {
            if (uint16_t cmd = statusLine_->CommandForKey(ev.key.code)) ev = Event::Command(cmd);
        }
    }
    if (ev.kind == EventKind::command && !CommandIsEnabled(ev.message.command)) ev = Event{};
}

bool Application::InputAwait(Event& ev) {
    const uint32_t start = terminal_.NowMs();
    for (;;) {
        Redraw();
        int wait = idleIntervalMs_;
        // Time already spent is taken off, so timers do not stretch the idle interval. With an
        // interval of 100 and 30 ms gone, 70 remain, and a timer due in 20 ms shortens the wait to
        // 20. A negative wait sets no limit.
        if (wait >= 0) wait = std::max(0, wait - static_cast<int>(terminal_.NowMs() - start));
        const int timer = TimerWait();
        if (timer >= 0 && (wait < 0 || timer < wait)) wait = timer;
        const platform::TerminalInput in = terminal_.InputWait(wait);
        // Timers run before the input is looked at, so steady input cannot hold up a due action.
        const bool timerRan = TimersRun();
        if (in.kind != platform::InputKind::none) {
            if (InputTranslate(in, ev)) return true;
            ev = Event{};
            return false;
        }
        // Woken by a timer before the idle interval ended: show what it
        // changed and wait on.
        const bool idleDue =
            idleIntervalMs_ >= 0 && static_cast<int>(terminal_.NowMs() - start) >= idleIntervalMs_;
        if (timerRan && !idleDue && !quitFromNotice_) continue;
        // Woken without input: idle work, then back to the loop.
        Idle();
        if (pending_.empty()) return false;
        ev = pending_.front();
        pending_.pop_front();
        return true;
    }
}

// The owner's life token travels with the action, so TimersRun can tell whether the view still
// exists without touching it. A negative delay counts as 0.
void Application::TimerStart(int ms, const View& owner, std::function<void()> action) {
    timers_.push_back({terminal_.NowMs() + static_cast<uint32_t>(std::max(0, ms)),
                       owner.LifeToken(), std::move(action)});
}

// Gives the time to the nearest timer, 0 if one is overdue and -1 if there are none, which
// InputAwait takes as no limit.
int Application::TimerWait() const {
    if (timers_.empty()) return -1;
    const uint32_t now = terminal_.NowMs();
    int wait = -1;
    for (const Timer& t : timers_) {
        const int left = Reached(now, t.dueMs) ? 0 : static_cast<int>(t.dueMs - now);
        if (wait < 0 || left < wait) wait = left;
    }
    return wait;
}

bool Application::TimersRun() {
    if (timers_.empty()) return false;
    const uint32_t now = terminal_.NowMs();
    // Due timers are moved out before any action runs, because an action may start a timer and so
    // change timers_ during the walk. A timer restarted with no delay waits for the next call and
    // cannot loop here.
    std::vector<Timer> due;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (Reached(now, it->dueMs)) {
            due.push_back(std::move(*it));
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    bool ran = false;
    for (Timer& t : due) {
        // Tested just before each action, since an earlier action of the same round may have
        // destroyed this view.
        if (*t.owner == nullptr) continue;  // the view has gone
        t.action();
        ran = true;
    }
    return ran;
}

// Only the key that the status line maps to cmQuit is accepted. It merely starts the quit, which
// QuitStep carries out through EventGet, because modal views may still be running.
void Application::TooSmallKey(uint16_t key) {
    if (statusLine_ && statusLine_->CommandForKey(key) == cmQuit) {
        quitFromNotice_ = true;
        quitStepChanges_ = modalChanges_ - 1;  // the first step always goes
        quitStepDepth_ = -1;
        return;
    }
    Tone(refusedToneHz, refusedToneMs);
}

// Each call closes one level: Esc while a modal view or inner loop runs, cmQuit once none is left.
// Two nested dialogs that close on Esc give Esc, Esc, cmQuit.
bool Application::QuitStep(Event& ev) {
    // A step that left every loop as it was (a view that keeps Esc, a window
    // that refuses to close without asking) ends the quit.
    if (modalChanges_ == quitStepChanges_ && loopDepth_ == quitStepDepth_) {
        quitFromNotice_ = false;
        return false;
    }
    quitStepChanges_ = modalChanges_;
    quitStepDepth_ = loopDepth_;
    if (ModalTop() == nullptr && loopDepth_ <= 1)
        ev = Event::Command(cmQuit);
    else
        ev = Event::Key(keys::esc, 27);
    return true;
}

void Application::HandleEvent(Event& ev) {
    if (ev.kind == EventKind::keyPress && keys::IsAlt(ev.key.code)) {
        const char c = keys::AltLetter(ev.key.code);
        // Window numbers are tried before the views see the key. If no window is selected, the key
        // goes on as usual.
        if (c >= '1' && c <= '9' && desktop_ && desktop_->WindowSelectNumber(c - '0')) {
            ev.Consume(this);
            return;
        }
    }
    Group::HandleEvent(ev);
    // The views have seen the command first and may have consumed it. Here it is consumed even
    // when Valid refuses, and the loop then simply runs on.
    if (ev.IsCommand(cmQuit)) {
        ev.Consume(this);
        if (Valid(cmQuit)) EndModal(cmQuit);
    }
}

PaletteMode Application::PaletteModeGet() const {
    return PaletteModeFor(screenMode_);
}

void Application::ScreenModeSet(uint16_t mode) {
    // A change outside the low byte, such as another row count, keeps the palette in use. Only a
    // new colour kind loads the standard one.
    const bool kindChanged = (mode & 0xFF) != (screenMode_ & 0xFF);
    screenMode_ = mode;
    if (kindChanged) palette_ = StandardPalette(PaletteModeFor(mode));
    DrawView();
}

uint16_t Application::HelpContextGet() const {
    // A menu runs its own loop without taking the focus: its highlighted
    // entry speaks first.
    if (View* top = ModalTop(); top && top != this && !top->Focused()) {
        // A context of 0 counts as none and falls through to the focused view's.
        if (uint16_t c = top->HelpContextGet()) return c;
    }
    return Group::HelpContextGet();
}

// The change is only noted here. Redraw sends one broadcast, however many calls came before it.
void Application::CommandsEnable(const CommandSet& commands) {
    disabled_.Remove(commands);
    commandsChanged_ = true;
}

void Application::CommandsDisable(const CommandSet& commands) {
    disabled_.Add(commands);
    commandsChanged_ = true;
}

// Takes the text between the first two tildes of a quit item, so "~Alt+X~ Exit" gives "Alt+X". The
// result is empty when there is no such item or no marked text.
std::string Application::QuitKeyName() const {
    if (!statusLine_) return {};
    const auto* items = statusLine_->ItemsInForce();
    if (!items) return {};
    for (const StatusItem& it : *items) {
        if (it.command != cmQuit) continue;
        const size_t open = it.text.find('~');
        const size_t close = open == std::string::npos ? open : it.text.find('~', open + 1);
        if (close != std::string::npos) return it.text.substr(open + 1, close - open - 1);
    }
    return {};
}

void Application::TooSmallDraw() {
    constexpr uint8_t noticeAttribute = 0x07;
    screen_.Clear(Cell{' ', noticeAttribute});
    const int rows = screen_.Rows(), cols = screen_.Columns();
    const std::vector<WrappedLine> lines =
        TooSmallNoticeLines(cols, rows, minimumColumns, minimumRows, QuitKeyName());
    // The notice is centred by height: 3 lines on 11 rows start at row 4. Text beyond the right
    // edge is cut below.
    const int top = (rows - static_cast<int>(lines.size())) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        const int y = top + static_cast<int>(i);
        const WrappedLine& line = lines[i];
        for (size_t k = 0; k < line.text.size() && line.column + static_cast<int>(k) < cols; ++k)
            screen_.At(line.column + static_cast<int>(k), y) =
                Cell{static_cast<uint8_t>(line.text[k]), noticeAttribute};
    }
}

void Application::ScreenCompose() {
    if (tooSmall_) {
        TooSmallDraw();
        return;
    }
    screen_.Clear();
    DrawContext dc(screen_, *this, {0, 0}, screen_.Extent());
    Draw(dc);
}

// Follows the current child of each group down to the innermost view. Its cursor shows only if
// that view is focused, wants it, and still owns the cell on screen, so a cursor under a covering
// view stays hidden.
void Application::CursorFind(Point& where, platform::CursorShape& shape) const {
    where = {0, 0};
    shape = platform::CursorShape::hidden;
    if (tooSmall_) return;
    const View* v = this;
    while (auto* g = dynamic_cast<const Group*>(v)) {
        if (!g->Current()) break;
        v = g->Current();
    }
    if (!v->StateHas(stateCursorVisible) || !v->Focused() || !v->Extent().Contains(v->cursor))
        return;
    const Point p = v->ToGlobal(v->cursor);
    if (!screen_.Extent().Contains(p) || screen_.OwnerAt(p.x, p.y) != v) return;
    where = p;
    shape = v->StateHas(stateCursorBlock) ? platform::CursorShape::block
                                          : platform::CursorShape::underline;
}

void Application::Redraw() {
    // Views that follow the enabled commands hear of changes before drawing.
    if (desktop_) desktop_->WindowCommandsUpdate();
    if (commandsChanged_) {
        // Cleared before the broadcast, so a change made by a receiver is kept for the next
        // redraw.
        commandsChanged_ = false;
        Broadcast(cmCommandsChanged);
    }
    ScreenCompose();
    Point where;
    platform::CursorShape shape;
    CursorFind(where, shape);
    screen_.Flush(terminal_, where, shape);
}

void Application::RepaintAll() {
    screen_.Invalidate(terminal_);
    Redraw();
}

void Application::BoundsChange(const Rect& bounds) {
    // The old size must be taken before the base class changes it, since WindowKeepInView needs
    // both.
    const Point before = Size();
    Group::BoundsChange(bounds);
    const std::vector<View*> views = ZOrder();
    for (View* v : views)
        if (auto* w = dynamic_cast<Window*>(v)) WindowKeepInView(*w, before, Size());
}

void Application::SizeFollow() {
    const int cols = terminal_.Columns(), rows = terminal_.Rows();
    tooSmall_ = cols < minimumColumns || rows < minimumRows;
    if (cols != screen_.Columns() || rows != screen_.Rows()) screen_.Resize(cols, rows);
    // While the terminal is too small the views keep their last bounds, so shrinking it and
    // growing it back leaves their layout alone. Only the screen buffer follows every size.
    if (!tooSmall_ && (cols != Size().x || rows != Size().y)) BoundsChange(Rect(0, 0, cols, rows));
    // The mode word follows a terminal resized by hand, so that Save Options
    // stores the size on screen and the next change of size changes it: 50
    // rows or more is the 50-row screen, 25 or fewer the 25-row one. Heights
    // between keep the word, as does a window that could not grow to the 50
    // rows a change of size asked for.
    if (rows >= fiftyRows) screenMode_ |= screenModeFont8x8;
    if (rows <= twentyFiveRows) screenMode_ &= static_cast<uint16_t>(~screenModeFont8x8);
    DrawView();
}

void Application::Suspend() {
    terminal_.Suspend();
}

void Application::Resume() {
    terminal_.Resume();
    // The terminal may have been resized during the suspension, so the size is followed before
    // repainting.
    SizeFollow();
    RepaintAll();
}

// For a view whose own code may still be running. The loop depth noted with it tells
// GraveyardSweep when it may go.
void Application::DestroyLater(std::unique_ptr<View> view) {
    graveyard_.push_back({std::move(view), loopDepth_});
}

void Application::GraveyardSweep() {
    // Views leave graveyard_ before any is destroyed, since a destructor may call DestroyLater and
    // change the list.
    std::vector<std::unique_ptr<View>> doomed;
    for (auto it = graveyard_.begin(); it != graveyard_.end();) {
        // A view buried at depth 2 stays while a loop at depth 3 runs and goes at depth 2 or 1, so
        // an inner loop never destroys a view that an outer one may still be using.
        if (it->depth >= loopDepth_) {
            doomed.push_back(std::move(it->view));
            it = graveyard_.erase(it);
        } else {
            ++it;
        }
    }
    doomed.clear();
}

}  // namespace ui
