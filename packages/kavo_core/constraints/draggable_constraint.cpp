#include "kavo_core/constraints/draggable_constraint.hpp"

#include "kavo_core/document/kavo_file.hpp"

namespace kavo::model {

bool constrainsHorizontal(DraggableConstraintDirection direction) {
    return direction == DraggableConstraintDirection::horizontal ||
           direction == DraggableConstraintDirection::all;
}

bool constrainsVertical(DraggableConstraintDirection direction) {
    return direction == DraggableConstraintDirection::vertical ||
           direction == DraggableConstraintDirection::all;
}

std::string toString(DraggableConstraintDirection direction) {
    switch (direction) {
        case DraggableConstraintDirection::vertical:
            return "DraggableConstraintDirection.vertical";
        case DraggableConstraintDirection::all:
            return "DraggableConstraintDirection.all";
        case DraggableConstraintDirection::horizontal:
            break;
    }
    return "DraggableConstraintDirection.horizontal";
}

DraggableConstraintDirection DraggableConstraint::direction() const {
    const int64_t value = directionValue();
    return value >= 0 && value <= 2 ? static_cast<DraggableConstraintDirection>(value)
                                    : DraggableConstraintDirection::horizontal;
}

std::vector<DraggableListenerGroupWithTargets> DraggableConstraint::listenerGroups() {
    std::vector<DraggableListenerGroupWithTargets> groups;
    const std::weak_ptr<Component> self =
        std::static_pointer_cast<Component>(shared_from_this());
    for (auto& proxy : draggables()) {
        if (proxy == nullptr) continue;
        DragHitTarget target{proxy->hitComponent(), proxy->isOpaque()};
        groups.push_back({std::make_shared<DraggableConstraintListenerGroup>(proxy, self),
                          {std::move(target)}});
    }
    return groups;
}

// ---- Listener group ----

DraggableConstraintListenerGroup::DraggableConstraintListenerGroup(
    std::shared_ptr<DraggableProxy> proxy, std::weak_ptr<Component> constraint)
    : proxy_(std::move(proxy)), constraint_(std::move(constraint)) {}

bool DraggableConstraintListenerGroup::constraintInDocument() const {
    auto constraint = constraint_.lock();
    if (constraint == nullptr) return false;
    KavoFile* file = constraint->document();
    return file != nullptr && file->isHolding(*constraint);
}

void DraggableConstraintListenerGroup::trackPhase(DragEventType type, int button, bool isOver) {
    if (type == DragEventType::down) {
        if (isOver) {
            phase_ = ClickPhase::down;
            pressedButton_ = button;
        } else {
            phase_ = ClickPhase::out;
        }
    } else if (type == DragEventType::up && button == pressedButton_) {
        if (!isOver) {
            phase_ = ClickPhase::out;
        } else if (phase_ == ClickPhase::down) {
            phase_ = ClickPhase::clicked;
        }
    }
}

DragProcessResult DraggableConstraintListenerGroup::processEvent(
    const native::Vec2D& position, const DragPointerEvent* event, DragEventType type, int button,
    bool isOver, DragEventReceiver& controller) {
    if (!constraintInDocument()) return DragProcessResult::none;
    if ((type == DragEventType::down || type == DragEventType::up) &&
        button != primaryPointerButton) {
        return DragProcessResult::none;
    }
    const double timeStamp = event != nullptr ? event->timeStamp : 0;
    const ClickPhase before = phase_;
    trackPhase(type, button, isOver);
    lastPosition_ = position;

    if (before == ClickPhase::down &&
        (phase_ == ClickPhase::clicked || phase_ == ClickPhase::out)) {
        proxy_->endDrag();
        if (!dragging_) return DragProcessResult::none;
        controller.dragEnd(position, event);
        dragging_ = false;
        return DragProcessResult::scroll;
    }
    if (before != ClickPhase::down && phase_ == ClickPhase::down) {
        proxy_->startDrag(position, timeStamp);
        dragging_ = false;
        return DragProcessResult::none;
    }
    if (type == DragEventType::move && phase_ == ClickPhase::down) {
        if (!proxy_->drag(position, timeStamp)) return DragProcessResult::none;
        if (!dragging_) controller.dragStart(position);
        dragging_ = true;
        return DragProcessResult::scroll;
    }
    return DragProcessResult::none;
}

}  // namespace kavo::model
