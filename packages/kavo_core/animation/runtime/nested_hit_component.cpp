#include "kavo_core/animation/runtime/nested_hit_component.hpp"

#include <algorithm>

#include "kavo_core/animation/nested_state_machine.hpp"
#include "kavo_core/animation/nested_state_machine_instance.hpp"
#include "kavo_core/artboard/nested_artboard.hpp"

namespace kavo::model {

namespace {

class DocumentNestedHitSource : public NestedHitSource {
public:
    explicit DocumentNestedHitSource(NestedArtboard& nested) : nested_(nested), life_(nested.weak_from_this()) {}
    // A nested artboard that left memory reads as collapsed.
    bool isCollapsed() const override { return life_.expired() || nested_.isCollapsed(); }
    bool isHidden() const override { return life_.expired() || nested_.isHidden(); }
    bool isPaused() const override { return life_.expired() || nested_.isPaused(); }
    std::optional<native::Vec2D> worldToLocal(const native::Vec2D& position) const override {
        if (life_.expired()) return std::nullopt;
        return nested_.worldToLocal(position);
    }
    std::vector<NestedStateMachineInstance*> stateMachines() const override {
        std::vector<NestedStateMachineInstance*> machines;
        if (life_.expired()) return machines;
        for (Component* child : nested_.children().values()) {
            if (auto* machine = dynamic_cast<NestedStateMachine*>(child)) {
                machines.push_back(machine->stateMachineInstance());
            }
        }
        return machines;
    }

private:
    NestedArtboard& nested_;
    std::weak_ptr<const core::Core> life_;
};

}  // namespace

std::unique_ptr<NestedHitSource> nestedArtboardHitSource(NestedArtboard& nestedArtboard) {
    return std::make_unique<DocumentNestedHitSource>(nestedArtboard);
}

// ---- Nested artboard ----

HitNestedArtboard::HitNestedArtboard(Component* component, std::unique_ptr<NestedHitSource> source)
    : HitComponent(component), source_(std::move(source)) {}

bool HitNestedArtboard::inactive() const { return source_->isCollapsed() || source_->isPaused(); }

template <class Ask>
bool HitNestedArtboard::anyMachineAt(const native::Vec2D& position, bool hiddenCounts, Ask ask) const {
    if (inactive() || (hiddenCounts && source_->isHidden())) return false;
    const auto local = source_->worldToLocal(position);
    if (!local) return false;
    for (NestedStateMachineInstance* machine : source_->stateMachines()) {
        if (machine != nullptr && ask(*machine, *local)) return true;
    }
    return false;
}

bool HitNestedArtboard::hitTest(const native::Vec2D& position) {
    return anyMachineAt(position, true, [](NestedStateMachineInstance& machine, const native::Vec2D& local) {
        return machine.hitTest(local);
    });
}

HitResult HitNestedArtboard::processEvent(const PointerDispatch& dispatch, ListenerGroupHost& /*host*/) {
    // Not even exits reach machines of content that is not shown or paused.
    if (inactive() || source_->isHidden()) return HitResult::none;
    const auto local = source_->worldToLocal(dispatch.position);
    if (!local) return HitResult::none;
    HitResult result = HitResult::none;
    for (NestedStateMachineInstance* machine : source_->stateMachines()) {
        if (!dispatch.mayHit) {
            if (machine != nullptr) machine->pointerExit(*local);
            continue;
        }
        switch (dispatch.type) {
            case ListenerType::down:
                result = machine != nullptr ? machine->pointerDown(*local, dispatch.button) : HitResult::none;
                break;
            case ListenerType::up:
                result = machine != nullptr ? machine->pointerUp(*local, dispatch.button) : HitResult::none;
                break;
            case ListenerType::dragStart:
                if (machine != nullptr) machine->dragStart(*local, dispatch.event, dispatch.button);
                break;
            case ListenerType::dragEnd:
                if (machine != nullptr) machine->dragEnd(*local, dispatch.event, dispatch.button);
                break;
            default:
                result = machine != nullptr ? machine->pointerMove(*local, dispatch.event) : HitResult::none;
                break;
        }
    }
    return result;
}

bool HitNestedArtboard::listensToButtonAt(const native::Vec2D& position, PointerButton button) {
    return anyMachineAt(position, true, [button](NestedStateMachineInstance& machine, const native::Vec2D& local) {
        return machine.listensToButtonAt(local, button);
    });
}

void HitNestedArtboard::dispatchGamepadInvocation(const GamepadListenerInvocation& invocation) {
    if (inactive()) return;
    for (NestedStateMachineInstance* machine : source_->stateMachines()) {
        if (machine != nullptr) machine->dispatchGamepadInvocation(invocation);
    }
}

std::optional<std::pair<native::Vec2D, ScrollEvent>> HitNestedArtboard::nestedScroll(
    const native::Vec2D& position, const ScrollEvent& event) const {
    const auto local = source_->worldToLocal(position);
    if (!local) return std::nullopt;
    const auto moved = source_->worldToLocal(position + event.delta);
    if (!moved) return std::nullopt;
    return std::make_pair(*local, event.withDelta(*moved - *local));
}

bool HitNestedArtboard::wantsScroll(const native::Vec2D& position, const ScrollEvent& event) {
    if (inactive()) return false;
    const auto nested = nestedScroll(position, event);
    if (!nested) return false;
    for (NestedStateMachineInstance* machine : source_->stateMachines()) {
        if (machine != nullptr && machine->wantsScroll(nested->first, nested->second)) return true;
    }
    return false;
}

HitResult HitNestedArtboard::processScroll(const native::Vec2D& position, const ScrollEvent& event,
                                           int64_t timeStampMicros) {
    const auto nested = nestedScroll(position, event);
    if (!nested) return HitResult::none;
    const auto machines = source_->stateMachines();
    for (NestedStateMachineInstance* machine : machines) {
        if (machine != nullptr && machine->hasScrollLatch()) {
            return machine->pointerScroll(nested->first, nested->second, timeStampMicros);
        }
    }
    for (NestedStateMachineInstance* machine : machines) {
        if (machine == nullptr) continue;
        const HitResult result = machine->pointerScroll(nested->first, nested->second, timeStampMicros);
        if (result != HitResult::none) return result;
    }
    return HitResult::none;
}

bool HitNestedArtboard::occludesScroll(const native::Vec2D& position) {
    return anyMachineAt(position, false, [](NestedStateMachineInstance& machine, const native::Vec2D& local) {
        return machine.scrollOccludedAt(local);
    });
}

bool HitNestedArtboard::hasScrollTarget(const native::Vec2D& position) {
    return anyMachineAt(position, false, [](NestedStateMachineInstance& machine, const native::Vec2D& local) {
        return machine.hasScrollTargetAt(local);
    });
}

bool HitNestedArtboard::scrollGestureActive() {
    if (inactive()) {
        cancelScroll();
        return false;
    }
    for (NestedStateMachineInstance* machine : source_->stateMachines()) {
        if (machine != nullptr && machine->hasScrollLatch()) return true;
    }
    return false;
}

void HitNestedArtboard::cancelScroll() {
    // Told like list items, so no nested gesture outlives its latch.
    for (NestedStateMachineInstance* machine : source_->stateMachines()) {
        if (machine != nullptr) machine->cancelScroll();
    }
}

// ---- Component list ----

HitComponentList::HitComponentList(Component* component, std::unique_ptr<ComponentListHitSource> source)
    : HitComponent(component), source_(std::move(source)) {}

std::vector<HitComponentList::Item> HitComponentList::items(const native::Vec2D& position,
                                                            const ScrollEvent* scroll,
                                                            bool paintOrder) const {
    std::vector<int> indices = source_->orderedListIndices();
    if (!paintOrder) std::reverse(indices.begin(), indices.end());
    std::vector<Item> found;
    found.reserve(indices.size());
    for (int index : indices) {
        const auto local = source_->worldToLocal(position, index);
        if (!local) continue;
        ScrollEvent event;
        if (scroll != nullptr) {
            const auto moved = source_->worldToLocal(position + scroll->delta, index);
            if (!moved) continue;
            event = scroll->withDelta(*moved - *local);
        }
        const ComponentListHitSource::ItemMachine machine = source_->itemStateMachine(index);
        if (!machine.isStateMachine) continue;
        found.push_back({machine.instance, *local, event});
    }
    return found;
}

bool HitComponentList::hitTest(const native::Vec2D& position) {
    if (source_->isCollapsed() || source_->isHidden()) return false;
    for (const Item& item : items(position, nullptr, false)) {
        if (item.instance != nullptr && item.instance->hitTest(item.local)) return true;
    }
    return false;
}

HitResult HitComponentList::processEvent(const PointerDispatch& dispatch, ListenerGroupHost& /*host*/) {
    if (source_->isCollapsed() || source_->isHidden()) return HitResult::none;
    HitResult result = HitResult::none;
    bool mayHit = dispatch.mayHit;
    for (const Item& item : items(dispatch.position, nullptr, false)) {
        NestedStateMachineInstance* machine = item.instance;
        if (machine == nullptr) continue;
        HitResult itemResult = HitResult::none;
        if (!mayHit) {
            machine->pointerExit(item.local);
        } else if (dispatch.type == ListenerType::down) {
            itemResult = machine->pointerDown(item.local, dispatch.button);
        } else if (dispatch.type == ListenerType::up) {
            itemResult = machine->pointerUp(item.local, dispatch.button);
        } else if (dispatch.type == ListenerType::dragStart) {
            machine->dragStart(item.local, dispatch.event, dispatch.button);
        } else if (dispatch.type == ListenerType::dragEnd) {
            machine->dragEnd(item.local, dispatch.event, dispatch.button);
        } else {
            itemResult = machine->pointerMove(item.local, dispatch.event);
        }
        result = strongerHit(result, itemResult);
        if (result == HitResult::hitOpaque) mayHit = false;
    }
    return result;
}

bool HitComponentList::listensToButtonAt(const native::Vec2D& position, PointerButton button) {
    if (source_->isCollapsed() || source_->isHidden()) return false;
    for (const Item& item : items(position, nullptr, false)) {
        if (item.instance != nullptr && item.instance->listensToButtonAt(item.local, button)) return true;
    }
    return false;
}

void HitComponentList::dispatchGamepadInvocation(const GamepadListenerInvocation& invocation) {
    if (source_->isCollapsed()) return;
    for (int index : source_->orderedListIndices()) {
        const auto machine = source_->itemStateMachine(index);
        if (machine.isStateMachine && machine.instance != nullptr) {
            machine.instance->dispatchGamepadInvocation(invocation);
        }
    }
}

bool HitComponentList::wantsScroll(const native::Vec2D& position, const ScrollEvent& event) {
    if (source_->isCollapsed()) return false;
    for (const Item& item : items(position, &event, false)) {
        if (item.instance == nullptr) continue;
        if (item.instance->wantsScroll(item.local, item.event)) return true;
        if (item.instance->scrollOccludedAt(item.local)) return false;
    }
    return false;
}

HitResult HitComponentList::processScroll(const native::Vec2D& position, const ScrollEvent& event,
                                          int64_t timeStampMicros) {
    if (source_->isCollapsed()) return HitResult::none;
    const auto found = items(position, &event, false);
    // An item holding the gesture takes every scroll over the list.
    for (const Item& item : found) {
        if (item.instance != nullptr && item.instance->hasScrollLatch()) {
            return item.instance->pointerScroll(item.local, item.event, timeStampMicros);
        }
    }
    for (const Item& item : found) {
        if (item.instance == nullptr) continue;
        const HitResult result = item.instance->pointerScroll(item.local, item.event, timeStampMicros);
        if (result != HitResult::none) return result;
        if (item.instance->scrollOccludedAt(item.local)) return HitResult::none;
    }
    return HitResult::none;
}

bool HitComponentList::occludesScroll(const native::Vec2D& position) {
    if (source_->isCollapsed()) return false;
    for (const Item& item : items(position, nullptr, false)) {
        if (item.instance != nullptr && item.instance->scrollOccludedAt(item.local)) return true;
    }
    return false;
}

bool HitComponentList::hasScrollTarget(const native::Vec2D& position) {
    if (source_->isCollapsed()) return false;
    for (const Item& item : items(position, nullptr, false)) {
        if (item.instance == nullptr) continue;
        if (item.instance->hasScrollTargetAt(item.local)) return true;
        if (item.instance->scrollOccludedAt(item.local)) return false;
    }
    return false;
}

bool HitComponentList::scrollGestureActive() {
    if (source_->isCollapsed()) {
        cancelScroll();
        return false;
    }
    for (int index : source_->orderedListIndices()) {
        const auto machine = source_->itemStateMachine(index);
        if (machine.isStateMachine && machine.instance != nullptr && machine.instance->hasScrollLatch()) {
            return true;
        }
    }
    return false;
}

void HitComponentList::cancelScroll() {
    for (int index : source_->orderedListIndices()) {
        const auto machine = source_->itemStateMachine(index);
        if (machine.isStateMachine && machine.instance != nullptr) machine.instance->cancelScroll();
    }
}

}  // namespace kavo::model
