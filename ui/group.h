// A group: a view made of views. It owns its children (or borrows one that a
// modal execution inserted), keeps them in z-order (later ones in front) and
// in creation order (the Tab order, the order of the data record and of the
// validity query), and routes events: mouse events to the child under the
// mouse, key presses and commands through the pre-process children, the
// current child and the post-process children, broadcasts to every child
// until one consumes it.
#pragma once

#include <memory>
#include <vector>

#include "ui/view.h"

namespace ui {

class Group : public View {
  public:
    explicit Group(const Rect& bounds);
    ~Group() override;

    // Insert in front of every child; centring options are applied. The
    // view becomes current when it is selectable and the group has no current
    // view yet, or when it selects on top (windows).
    View* Insert(std::unique_ptr<View> view);
    template <class T>
    T* Insert(std::unique_ptr<T> view) {
        return static_cast<T*>(Insert(std::unique_ptr<View>(std::move(view))));
    }
    // Insert a view the caller keeps owning; Remove must take it out.
    void InsertBorrowed(View& view);
    // Take a child out without destroying it (null for a borrowed one).
    std::unique_ptr<View> Remove(View* view);
    // Take a child out now and destroy it once the event being handled is
    // done, so that a view may close itself from inside its own handler.
    // Every ViewRef to it clears at once.
    void Destroy(View* view);
    bool Contains(const View* view) const;
    // The child of this group that is or holds a view (null if none does):
    // the window of a viewer that answered a probe.
    View* ChildHolding(const View* view) const;

    // Children front to back is the reverse of ZOrder().
    const std::vector<View*>& ZOrder() const { return zOrder_; }
    const std::vector<View*>& CreationOrder() const { return creation_; }
    View* Front() const { return zOrder_.empty() ? nullptr : zOrder_.back(); }
    void ToFront(View* view);
    void ToBack(View* view);
    // The front-most visible child containing a point in application cells.
    View* ChildAt(Point global) const;

    // The current (selected) child.
    View* Current() const { return current_; }
    void ChildSelect(View* view);
    // Move to the next (or previous) selectable child in creation order,
    // wrapping around. False when there is none other.
    bool FocusNext(bool forward);

    // Send a broadcast to every child (and through groups to nested views);
    // returns the view that consumed it, or null.
    View* Broadcast(uint16_t command, void* info = nullptr);
    // Deliver an event to one view only; returns who consumed it.
    static View* MessageSend(View* receiver, EventKind kind, uint16_t command,
                             void* info = nullptr);

    // Run a view modally inside this group: it is inserted for the time of
    // the execution if it is not yet a child, selected, and its own loop runs
    // until it ends with a command, which is returned.
    uint16_t ExecView(View& view);
    // Execute a view owned by the caller until it ends, then destroy it.
    uint16_t ExecView(std::unique_ptr<View> view);
    // The group's own modal loop (every event through the application's
    // event fetching).
    uint16_t Execute() override;
    void EndModal(uint16_t command) override;
    // True while this group's modal loop runs.
    bool Executing() const { return executing_; }

    void HandleEvent(Event& ev) override;
    void Draw(DrawContext& dc) override;
    void StateSet(uint16_t flag, bool on) override;
    void BoundsChange(const Rect& bounds) override;
    // Asks the children in reverse creation order; stops at the first invalid one.
    bool Valid(uint16_t command) override;
    uint16_t HelpContextGet() const override;
    size_t DataSize() const override;
    void DataGet(std::span<uint8_t> out) const override;
    void DataSet(std::span<const uint8_t> in) override;

    // Which pass of the focused-event routing is running.
    enum class Phase : uint8_t { focused, preProcess, postProcess };
    Phase PhaseGet() const { return phase_; }

  protected:
    // Called for an event nobody consumed in this group's modal loop.
    virtual void EventUnhandled(Event& ev) { (void)ev; }
    // Draw the children back to front, with their shadows.
    void ChildrenDraw(DrawContext& dc);
    // Destroy every child at once, later ones first, without moving the focus.
    void ChildrenDestroy();

  private:
    uint16_t ExecModal(View& view, View* saved, bool removeAfter);
    void Centre(View& v) const;
    void Attach(View* v);
    void Detach(View* v);

    std::vector<View*> zOrder_;
    std::vector<View*> creation_;
    std::vector<std::unique_ptr<View>> owned_;
    View* current_ = nullptr;
    Phase phase_ = Phase::focused;
    bool executing_ = false;
    uint16_t endState_ = 0;
};

}  // namespace ui
