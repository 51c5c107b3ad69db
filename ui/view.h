// The view: a rectangle of the screen that draws itself, handles events and
// belongs to a group. Bounds are in the owner's cells (left, top, right and
// bottom exclusive). A view draws with colour indexes of its palette, which
// map through its owners' palettes to the application palette.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ui/commands.h"
#include "ui/draw_context.h"
#include "ui/event.h"
#include "ui/geometry.h"
#include "ui/palette.h"

namespace ui {

class Group;
class Application;

// State bits.
inline constexpr uint16_t stateVisible = 0x0001;
inline constexpr uint16_t stateSelected = 0x0002;  // the current view of its owner
inline constexpr uint16_t stateFocused = 0x0004;   // on the focused chain from the application
inline constexpr uint16_t stateActive = 0x0008;    // inside the active window
inline constexpr uint16_t stateModal = 0x0010;     // running its own event loop
inline constexpr uint16_t stateDisabled = 0x0020;
inline constexpr uint16_t stateCursorVisible = 0x0040;
inline constexpr uint16_t stateCursorBlock =
    0x0080;  // block cursor (overwrite) instead of underline
inline constexpr uint16_t stateShadow = 0x0100;
inline constexpr uint16_t stateDragging = 0x0200;

// Option bits.
inline constexpr uint16_t optSelectable = 0x0001;
inline constexpr uint16_t optTopSelect = 0x0002;    // brought to the front when selected (windows)
inline constexpr uint16_t optFirstClick = 0x0004;   // the click that selects it is also handled
inline constexpr uint16_t optPreProcess = 0x0008;   // sees focused events before the focused view
inline constexpr uint16_t optPostProcess = 0x0010;  // sees focused events the focused view left
inline constexpr uint16_t optCentreX = 0x0020;      // centred horizontally when inserted
inline constexpr uint16_t optCentreY = 0x0040;      // centred vertically when inserted
inline constexpr uint16_t optCentre = optCentreX | optCentreY;

// Grow modes: which edges follow the owner's right and bottom edges.
inline constexpr uint8_t growLeft = 0x01;
inline constexpr uint8_t growTop = 0x02;
inline constexpr uint8_t growRight = 0x04;
inline constexpr uint8_t growBottom = 0x08;
inline constexpr uint8_t growAll = growLeft | growTop | growRight | growBottom;

class View {
  public:
    explicit View(const Rect& bounds);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry. Bounds in the owner's cells; extent is (0, 0)-(width, height).
    Rect Bounds() const { return bounds_; }
    Rect Extent() const { return {0, 0, bounds_.Width(), bounds_.Height()}; }
    Point Origin() const { return bounds_.a; }
    Point Size() const { return bounds_.Size(); }
    // Sets the bounds (kept within the size limits) and lets groups lay out
    // their children by their grow modes.
    virtual void BoundsChange(const Rect& bounds);
    void MoveTo(int x, int y);
    void GrowTo(int width, int height);
    virtual void SizeLimits(Point& minimum, Point& maximum) const;
    // Follow an owner that changed size by delta, by the grow mode.
    void OwnerResized(Point delta);
    // Application (screen) cells to the view's own and back.
    Point ToLocal(Point global) const;
    Point ToGlobal(Point local) const;
    bool ContainsGlobal(Point global) const { return Extent().Contains(ToLocal(global)); }

    uint16_t state = stateVisible;
    uint16_t options = 0;
    uint8_t growMode = 0;
    // 0 defers to the owner.
    uint16_t helpContext = 0;

    bool StateHas(uint16_t flags) const { return (state & flags) == flags; }
    bool OptionHas(uint16_t flags) const { return (options & flags) == flags; }
    // Sets or clears a state bit. Groups pass focus and activity down their
    // focused chain; the focus notifications are sent from here.
    virtual void StateSet(uint16_t flag, bool on);
    // Called when the view joins or leaves the focused chain, whatever moved
    // the focus (Tab, a click, a window switch, a modal box).
    virtual void FocusGained() {}
    virtual void FocusLost() {}
    void Show();
    void Hide();
    bool Visible() const { return StateHas(stateVisible); }
    bool Focused() const { return StateHas(stateFocused); }
    bool Selectable() const {
        return OptionHas(optSelectable) && Visible() && !StateHas(stateDisabled);
    }
    // Make this the current view of its owner.
    void Select();
    // Make this view focused: selected in its owner and its owners upwards.
    void Focus();

    // Colours. The default palette is empty: indexes pass to the owner.
    virtual PaletteSpan PaletteGet() const { return {}; }
    // The attribute byte for one of this view's colour indexes.
    uint8_t ColourMap(uint8_t index) const;

    // Drawing. Draw paints every cell of the view; the framework composes
    // the screen from all views and sends what changed.
    virtual void Draw(DrawContext& dc);
    // Ask for the screen to be redrawn before the next input is read.
    void DrawView();

    // Cursor, in the view's cells; shown while the view is focused.
    Point cursor;
    void CursorSet(int x, int y) { cursor = {x, y}; }
    void CursorShow() { state |= stateCursorVisible; }
    void CursorHide() { state &= ~stateCursorVisible; }

    // Events. The default takes a mouse press to select a selectable view
    // (consuming the press unless the view wants the first click).
    virtual void HandleEvent(Event& ev);
    // Mouse tracking for presses: waits for the next mouse event, which it
    // leaves in ev; false when it is the release (or the mouse left no
    // button held).
    bool MouseTrack(Event& ev);
    // The same, but while the button stays down without moving, a repeat
    // comes every intervalMs as a drag at the last place (a held scroll
    // arrow goes on scrolling).
    bool MouseTrackRepeat(Event& ev, int intervalMs);
    // Put an event into the application's queue (the next one fetched).
    void EventPut(const Event& ev);

    // Data record: a control's value as bytes, for moving all the fields of a
    // window in and out at once (groups concatenate their children's records
    // in creation order).
    virtual size_t DataSize() const { return 0; }
    virtual void DataGet(std::span<uint8_t> out) const { (void)out; }
    virtual void DataSet(std::span<const uint8_t> in) { (void)in; }

    // Validity query with a command (close, quit, or a program's check).
    virtual bool Valid(uint16_t command) {
        (void)command;
        return true;
    }

    // The help context shown for this view: its own unless 0, then the owner's.
    virtual uint16_t HelpContextGet() const { return helpContext; }

    // Modal execution: a plain view only answers cancel; groups run a loop.
    virtual uint16_t Execute();
    // Ends the innermost modal view's loop with this command as its result.
    virtual void EndModal(uint16_t command);

    Group* Owner() const { return owner_; }
    // The application this view belongs to (the current one when not inserted).
    Application* ApplicationGet() const;
    // True when the command is enabled in the application.
    static bool CommandEnabled(uint16_t command);

    // A token that turns null when the view goes away (see ViewRef).
    const std::shared_ptr<View*>& LifeToken() const { return life_; }

  protected:
    // Groups set these.
    friend class Group;
    void OwnerSetInternal(Group* g) { owner_ = g; }
    void BoundsSetInternal(const Rect& r) { bounds_ = r; }

  private:
    Rect bounds_;
    Group* owner_ = nullptr;
    std::shared_ptr<View*> life_;
};

}  // namespace ui
