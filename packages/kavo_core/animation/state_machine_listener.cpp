#include "kavo_core/animation/state_machine_listener.hpp"

#include <algorithm>
#include <vector>

#include "core/store/core_context.hpp"
#include "kavo_core/animation/listener_action.hpp"
#include "kavo_core/animation/listener_target_actions.hpp"
#include "kavo_core/animation/runtime/listener_inputs.hpp"
#include "kavo_core/animation/state_machine.hpp"
#include "kavo_core/component/node.hpp"

namespace kavo::model {

void StateMachineListener::internalAddAction(ListenerAction& action) {
    const auto& values = actions_.values();
    if (std::find(values.begin(), values.end(), &action) != values.end()) return;
    actions_.add(&action);
    markActionOrderDirty();
}

void StateMachineListener::internalRemoveAction(ListenerAction& action) {
    const auto& values = actions_.values();
    if (std::find(values.begin(), values.end(), &action) == values.end()) return;
    actions_.remove(&action);
    markActionOrderDirty();
}

void StateMachineListener::markActionOrderDirty() {
    auto* context = nullableContext();
    if (context != nullptr && context->isBatching()) {
        sortActions();
        return;
    }
    queueCleanStep(*this, sortActionsSlot_,
                   [](core::Core& self) { static_cast<StateMachineListener&>(self).sortActions(); });
}

void StateMachineListener::sortActions() {
    repairListOrders(*this, actions_);
    actions_.sortFractional();
    actionsNotifier_.notify();
}

std::optional<std::string> StateMachineListener::validateListener() const {
    if (!ListenerInputs::of(*this).hasListenerOfKind(isFocusRoutedListenerType)) return std::nullopt;
    core::CoreContext* context = nullableContext();
    // Any object: a paint target is no node.
    auto target = context != nullptr ? context->resolve<core::Core>(targetId()) : nullptr;
    if (target == nullptr) return std::nullopt;
    const auto* node = dynamic_cast<const Node*>(target.get());
    if (node == nullptr) return "listener_target_must_be_node";
    if (firstFocusDataChild(*node) == nullptr) return "listener_needs_focus_data";
    return std::nullopt;
}

void StateMachineListener::onRemoved() {
    if (auto* machine = stateMachine()) machine->listenerAdded();
    // Also while changes are applied: an action the change set removes too
    // is found gone already.
    std::vector<ListenerAction*> copy = actions_.values();
    actions_.removeAll();
    if (auto* context = nullableContext()) {
        for (ListenerAction* action : copy) {
            auto held = action->shared_from_this();
            context->removeObject(*action);
        }
    }
    StateMachineListenerBase::onRemoved();
}

}  // namespace kavo::model
