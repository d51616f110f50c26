#pragma once

#include <cstdint>

#include <memory>

#include "kavo_core/animation/runtime/listener_inputs.hpp"
#include "kavo_core/animation/runtime/pointer_input.hpp"

namespace kavo::model {

class Component;
class DraggableConstraintListenerGroup;
class ListenerGroup;
class StateMachineListener;

enum class GestureClickPhase : uint8_t { out, down, clicked };
// `scroll`: the group took the gesture, which makes its entry an opaque hit.
enum class ProcessEventResult : uint8_t { none, pointer, scroll };

// One pointer event as a hit entry hands it to its groups. Positions are in
// the artboard's content space.
struct PointerDispatch {
    Component* component = nullptr;
    native::Vec2D position;
    const PointerEvent* event = nullptr;
    ListenerType type = ListenerType::move;
    PointerButton button = PointerButton::primary;
    // False once an earlier entry took the event opaquely.
    bool mayHit = true;
};

// What a group asks of the router running it. dragStart and dragEnd run a
// whole nested event before they return.
class ListenerGroupHost {
public:
    virtual ~ListenerGroupHost() = default;
    virtual HitResult dragStart(const native::Vec2D& position, PointerButton button) = 0;
    virtual HitResult dragEnd(const native::Vec2D& position, const PointerEvent* event,
                              PointerButton button) = 0;
    // Performs the group's listener and marks the controller active.
    virtual void fireListener(ListenerGroup& group, const ListenerInvocation& invocation) = 0;
};

// What a text input offers its group: selection by dragging and focus.
class TextInputTarget {
public:
    virtual ~TextInputTarget() = default;
    virtual void startDrag(const native::Vec2D& position) = 0;
    virtual void drag(const native::Vec2D& position) = 0;
    virtual void endDrag() = 0;
    // Gives the input's focus data focus, when it has a node and a manager.
    virtual void focus() = 0;
};

// Turns the pointer events its hit entries see into firings of one
// listener: hover, press and click, drag. One group may sit in several
// entries; it fires at most once per event. UI thread only.
class ListenerGroup {
public:
    // `listener` may be none: the group then only tracks hover and press.
    ListenerGroup(const StateMachineListener* listener, ListenerInputs inputs);
    virtual ~ListenerGroup() = default;
    ListenerGroup(const ListenerGroup&) = delete;
    ListenerGroup& operator=(const ListenerGroup&) = delete;

    const StateMachineListener* listener() const { return listener_; }
    const ListenerInputs& inputs() const { return inputs_; }

    // Whether entries may skip hit tests for events this group ignores.
    virtual bool canEarlyOut() const;
    virtual bool needsDownListener() const;
    virtual bool needsUpListener() const;
    virtual void enable() { clickPhase_ = GestureClickPhase::out; }
    // Groups of draggable constraints: they let scrolls through to what
    // lies below, and viewports among them take scrolls.
    virtual bool hasDragProxy() const { return false; }
    virtual ScrollEventReceiver* scrollProxy() const { return nullptr; }
    // Before every pointer event.
    void reset();
    virtual ProcessEventResult processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host);

    bool consumed() const { return consumed_; }
    bool isHovered() const { return isHovered_; }
    bool wasHovered() const { return wasHovered_; }
    bool isDragging() const { return isDragging_; }
    GestureClickPhase clickPhase() const { return clickPhase_; }
    PointerButton downButton() const { return downButton_; }
    const native::Vec2D& previousPosition() const { return previousPosition_; }
    void markHovered() { isHovered_ = true; }
    void clearHover() { isHovered_ = false; }

protected:
    // Hover, press, click and drag as every plain group runs them.
    ProcessEventResult processPointer(const PointerDispatch& dispatch, ListenerGroupHost& host);

private:
    const StateMachineListener* listener_;
    ListenerInputs inputs_;
    bool consumed_ = false;
    bool isHovered_ = false;
    bool wasHovered_ = false;
    bool isDragging_ = false;
    GestureClickPhase clickPhase_ = GestureClickPhase::out;
    PointerButton downButton_ = PointerButton::primary;
    native::Vec2D previousPosition_;
};

// Follows presses on a text input: selection and focus. Its listener is
// empty, so it never fires one.
class TextInputListenerGroup : public ListenerGroup {
public:
    explicit TextInputListenerGroup(TextInputTarget& textInput);
    bool canEarlyOut() const override { return false; }
    bool needsDownListener() const override { return true; }
    bool needsUpListener() const override { return true; }
    ProcessEventResult processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) override;
    bool isSelecting() const { return isSelecting_; }

private:
    TextInputTarget& textInput_;
    bool isSelecting_ = false;
};

// Hands presses, moves and releases to a draggable constraint's group; a
// viewport's proxy also takes scrolls. The group keeps the proxy alive.
class DraggableProxyGroup : public ListenerGroup {
public:
    explicit DraggableProxyGroup(std::shared_ptr<DraggableConstraintListenerGroup> group);
    ~DraggableProxyGroup() override;
    bool canEarlyOut() const override { return false; }
    bool needsDownListener() const override { return true; }
    bool needsUpListener() const override { return true; }
    void enable() override {}
    bool hasDragProxy() const override { return true; }
    ScrollEventReceiver* scrollProxy() const override { return scroll_; }
    ProcessEventResult processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) override;

private:
    std::shared_ptr<DraggableConstraintListenerGroup> group_;
    ScrollEventReceiver* scroll_;
};

}  // namespace kavo::model
