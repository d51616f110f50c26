#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kavo_core/constraints/constraint.hpp"
#include "kavo_core/generated/draggable_constraint_base.hpp"

namespace kavo::model {

enum class DraggableConstraintDirection { horizontal = 0, vertical = 1, all = 2 };
bool constrainsHorizontal(DraggableConstraintDirection direction);
bool constrainsVertical(DraggableConstraintDirection direction);
// "DraggableConstraintDirection." and the value's name.
std::string toString(DraggableConstraintDirection direction);

// The part of a scroll constraint that a user drags: a hit component and what
// a press, a move and a release do to it. The scrolling kinds supply them.
class DraggableProxy {
public:
    virtual ~DraggableProxy() = default;
    virtual std::shared_ptr<Component> hitComponent() const = 0;
    virtual bool isOpaque() const = 0;
    virtual bool startDrag(const native::Vec2D& position, double timeStamp) = 0;
    // False declines the move.
    virtual bool drag(const native::Vec2D& position, double timeStamp) = 0;
    virtual void endDrag() = 0;
};

struct DragPointerEvent {
    double timeStamp = 0;
};

// What the listener group tells the state-machine controller.
class DragEventReceiver {
public:
    virtual ~DragEventReceiver() = default;
    virtual void dragStart(const native::Vec2D& position) = 0;
    virtual void dragEnd(const native::Vec2D& position, const DragPointerEvent* event) = 0;
};

enum class DragEventType { down, up, move };
enum class DragProcessResult { none, scroll };
inline constexpr int primaryPointerButton = 0;

// Turns pointer events on one proxy's hit component into the proxy's
// actions and the controller's drag start and end. It holds the proxy, so a
// press after the constraint left the document reaches nothing freed: the
// group then answers none and does nothing.
class DraggableConstraintListenerGroup {
public:
    enum class ClickPhase { out, down, clicked };

    DraggableConstraintListenerGroup(std::shared_ptr<DraggableProxy> proxy,
                                     std::weak_ptr<Component> constraint);

    const std::shared_ptr<DraggableProxy>& proxy() const { return proxy_; }
    bool isDragging() const { return dragging_; }
    ClickPhase phase() const { return phase_; }

    DragProcessResult processEvent(const native::Vec2D& position, const DragPointerEvent* event,
                                   DragEventType type, int button, bool isOver,
                                   DragEventReceiver& controller);

private:
    bool constraintInDocument() const;
    // The click phase kept as every listener group keeps it.
    void trackPhase(DragEventType type, int button, bool isOver);

    std::shared_ptr<DraggableProxy> proxy_;
    std::weak_ptr<Component> constraint_;
    bool dragging_ = false;
    ClickPhase phase_ = ClickPhase::out;
    int pressedButton_ = primaryPointerButton;
    native::Vec2D lastPosition_;
};

struct DragHitTarget {
    std::weak_ptr<Component> component;
    bool opaque = false;
};

struct DraggableListenerGroupWithTargets {
    std::shared_ptr<DraggableConstraintListenerGroup> group;
    std::vector<DragHitTarget> targets;
};

// The constraints a user drags in a running scene (scroll and scroll bar).
class DraggableConstraint : public DraggableConstraintBase {
public:
    // An index past the last value reads as horizontal.
    DraggableConstraintDirection direction() const;
    bool constrainsHorizontal() const { return model::constrainsHorizontal(direction()); }
    bool constrainsVertical() const { return model::constrainsVertical(direction()); }
    bool constrainsAll() const { return direction() == DraggableConstraintDirection::all; }

    // The proxies of the concrete kind; none until the scrolling kinds answer.
    virtual std::vector<std::shared_ptr<DraggableProxy>> draggables() { return {}; }
    // One group per proxy, for the controller to keep while it runs.
    std::vector<DraggableListenerGroupWithTargets> listenerGroups();
    // A draggable constraint adds no further hit components.
    std::vector<std::shared_ptr<Component>> hitComponents() const { return {}; }

protected:
    void directionValueChanged(int64_t, int64_t) override { markConstraintDirty(); }
};

}  // namespace kavo::model
