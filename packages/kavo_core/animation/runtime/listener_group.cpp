#include "kavo_core/animation/runtime/listener_group.hpp"

#include <utility>

#include "kavo_core/constraints/draggable_constraint.hpp"

namespace kavo::model {

ListenerGroup::ListenerGroup(const StateMachineListener* listener, ListenerInputs inputs)
    : listener_(listener), inputs_(std::move(inputs)) {}

bool ListenerGroup::canEarlyOut() const {
    return !inputs_.hasListener(ListenerType::enter) && !inputs_.hasListener(ListenerType::exit) &&
           !inputs_.hasListener(ListenerType::move) && !inputs_.hasListener(ListenerType::drag);
}

bool ListenerGroup::needsDownListener() const {
    return inputs_.hasListener(ListenerType::down) || inputs_.hasListener(ListenerType::click) ||
           inputs_.hasListener(ListenerType::drag);
}

bool ListenerGroup::needsUpListener() const {
    return inputs_.hasListener(ListenerType::up) || inputs_.hasListener(ListenerType::click) ||
           inputs_.hasListener(ListenerType::drag);
}

void ListenerGroup::reset() {
    consumed_ = false;
    wasHovered_ = isHovered_;
    isHovered_ = false;
    if (clickPhase_ == GestureClickPhase::clicked) clickPhase_ = GestureClickPhase::out;
}

ProcessEventResult ListenerGroup::processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) {
    return processPointer(dispatch, host);
}

ProcessEventResult ListenerGroup::processPointer(const PointerDispatch& dispatch, ListenerGroupHost& host) {
    if (!dispatch.mayHit) isHovered_ = false;
    const bool hovered = dispatch.mayHit && isHovered_;
    const bool hoverChanged = hovered != wasHovered_;
    if (hoverChanged && hovered) previousPosition_ = dispatch.position;

    const GestureClickPhase oldPhase = clickPhase_;
    const bool press = dispatch.type == ListenerType::down || dispatch.type == ListenerType::up;
    if (hovered && dispatch.type == ListenerType::down) {
        if (oldPhase != GestureClickPhase::down) {
            clickPhase_ = GestureClickPhase::down;
            downButton_ = dispatch.button;
        }
    } else if (hovered && dispatch.type == ListenerType::up) {
        if (oldPhase == GestureClickPhase::down && dispatch.button == downButton_) {
            clickPhase_ = GestureClickPhase::clicked;
        }
    } else if (!hovered && press) {
        // An up of another button outside leaves the press standing.
        if (oldPhase != GestureClickPhase::down || dispatch.button == downButton_) {
            clickPhase_ = GestureClickPhase::out;
        }
    }

    if (oldPhase == GestureClickPhase::down && clickPhase_ != GestureClickPhase::down && isDragging_) {
        // Cleared first: the nested events must not end the drag again.
        isDragging_ = false;
        host.dragEnd(dispatch.position, dispatch.event, downButton_);
    }

    ListenerType report = dispatch.type;
    bool fire = false;
    if (hoverChanged && hovered && inputs_.hasListener(ListenerType::enter)) {
        report = ListenerType::enter;
        fire = true;
    } else if (hoverChanged && !hovered && inputs_.hasListener(ListenerType::exit)) {
        report = ListenerType::exit;
        fire = true;
    }
    if (hovered && inputs_.hasPointerListener(dispatch.type, dispatch.button)) fire = true;
    if (clickPhase_ == GestureClickPhase::clicked &&
        inputs_.hasPointerListener(ListenerType::click, downButton_)) {
        report = ListenerType::click;
        fire = true;
    }
    if (clickPhase_ == GestureClickPhase::down && dispatch.type == ListenerType::move &&
        inputs_.hasPointerListener(ListenerType::drag, downButton_)) {
        if (!isDragging_) {
            isDragging_ = true;
            host.dragStart(dispatch.position, downButton_);
        }
        report = ListenerType::drag;
        fire = true;
    }
    if (fire) {
        PointerListenerInvocation invocation{dispatch.position, previousPosition_,
                                             static_cast<int64_t>(report),
                                             timeStampSeconds(dispatch.event)};
        host.fireListener(*this, invocation);
        consumed_ = true;
    }
    previousPosition_ = dispatch.position;
    return ProcessEventResult::pointer;
}

TextInputListenerGroup::TextInputListenerGroup(TextInputTarget& textInput)
    : ListenerGroup(nullptr, ListenerInputs()), textInput_(textInput) {}

ProcessEventResult TextInputListenerGroup::processEvent(const PointerDispatch& dispatch,
                                                        ListenerGroupHost& host) {
    const bool press = dispatch.type == ListenerType::down || dispatch.type == ListenerType::up;
    if (press && dispatch.button != PointerButton::primary) return ProcessEventResult::none;
    const GestureClickPhase oldPhase = clickPhase();
    processPointer(dispatch, host);
    if (oldPhase != GestureClickPhase::down && clickPhase() == GestureClickPhase::down) {
        textInput_.startDrag(dispatch.position);
        textInput_.focus();
        isSelecting_ = true;
        return ProcessEventResult::scroll;
    }
    if (dispatch.type == ListenerType::move && clickPhase() == GestureClickPhase::down && isSelecting_) {
        textInput_.drag(dispatch.position);
        return ProcessEventResult::scroll;
    }
    if (oldPhase == GestureClickPhase::down && clickPhase() != GestureClickPhase::down && isSelecting_) {
        isSelecting_ = false;
        textInput_.endDrag();
    }
    return ProcessEventResult::none;
}

DraggableProxyGroup::DraggableProxyGroup(std::shared_ptr<DraggableConstraintListenerGroup> group)
    : ListenerGroup(nullptr, ListenerInputs()),
      group_(std::move(group)),
      scroll_(dynamic_cast<ScrollEventReceiver*>(group_->proxy().get())) {}

DraggableProxyGroup::~DraggableProxyGroup() = default;

namespace {

// The drags a constraint starts and ends run as whole events of the router.
class DragEventsToHost : public DragEventReceiver {
public:
    explicit DragEventsToHost(ListenerGroupHost& host) : host_(host) {}
    void dragStart(const native::Vec2D& position) override { host_.dragStart(position, PointerButton::primary); }
    void dragEnd(const native::Vec2D& position, const DragPointerEvent* event) override {
        PointerEvent pointer;
        if (event != nullptr) pointer.timeStampMicros = static_cast<int64_t>(event->timeStamp * 1e6);
        host_.dragEnd(position, event != nullptr ? &pointer : nullptr, PointerButton::primary);
    }

private:
    ListenerGroupHost& host_;
};

}  // namespace

ProcessEventResult DraggableProxyGroup::processEvent(const PointerDispatch& dispatch, ListenerGroupHost& host) {
    DragEventType type;
    switch (dispatch.type) {
        case ListenerType::down: type = DragEventType::down; break;
        case ListenerType::up: type = DragEventType::up; break;
        case ListenerType::move: type = DragEventType::move; break;
        default: return ProcessEventResult::pointer;
    }
    if (!dispatch.mayHit) clearHover();
    const DragPointerEvent event{timeStampSeconds(dispatch.event)};
    DragEventsToHost receiver(host);
    const DragProcessResult result =
        group_->processEvent(dispatch.position, dispatch.event != nullptr ? &event : nullptr, type,
                             static_cast<int>(dispatch.button), isHovered(), receiver);
    return result == DragProcessResult::scroll ? ProcessEventResult::scroll : ProcessEventResult::none;
}

}  // namespace kavo::model
