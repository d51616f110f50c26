#include "kavo_core/animation/runtime/listener_action_runtime.hpp"

#include <memory>

#include "core/store/core_context.hpp"
#include "kavo_core/animation/event.hpp"
#include "kavo_core/animation/listener_target_actions.hpp"
#include "kavo_core/animation/nested_bool.hpp"
#include "kavo_core/animation/nested_number.hpp"
#include "kavo_core/animation/nested_trigger.hpp"
#include "kavo_core/animation/runtime/hit_component.hpp"
#include "kavo_core/animation/runtime/listener_input_values.hpp"
#include "kavo_core/animation/runtime/state_machine_controller.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/component/node.hpp"
#include "kavo_core/component/transform_component.hpp"
#include "kavo_core/data_bind/bindable_property.hpp"
#include "kavo_core/generated/focus_action_clear.hpp"
#include "kavo_core/generated/focus_action_traversal.hpp"
#include "kavo_core/generated/focus_data.hpp"
#include "kavo_core/generated/listener_bool_change.hpp"
#include "kavo_core/generated/listener_fire_event.hpp"
#include "kavo_core/generated/listener_number_change.hpp"
#include "kavo_core/generated/listener_trigger_change.hpp"
#include "kavo_core/generated/listener_view_model_change.hpp"
#include "kavo_core/generated/state_machine_trigger.hpp"

namespace kavo::model {

namespace {

template <class T>
std::shared_ptr<T> resolveForAction(const ListenerAction& action, const core::Id& id) {
    core::CoreContext* context = action.nullableContext();
    if (context == nullptr || id == core::Id()) return nullptr;
    return context->resolve<T>(id);
}

void performBoolChange(ListenerBoolChange& change, StateMachineController& controller) {
    auto nested = resolveForAction<NestedBool>(change, change.nestedInputId());
    bool value = change.value() == 1;
    if (change.value() != 0 && change.value() != 1) {
        // Any other stored value toggles; nothing recorded yet toggles to true.
        if (nested) {
            value = !nested->nestedValue();
        } else {
            const auto* current = controller.inputValue(change.inputId());
            value = current == nullptr || !std::holds_alternative<bool>(*current) || !std::get<bool>(*current);
        }
    }
    if (nested) {
        nested->setNestedValue(value);
    } else {
        controller.setInputValue(change.inputId(), value);
    }
}

void performTriggerChange(ListenerTriggerChange& change, StateMachineController& controller) {
    if (auto nested = resolveForAction<NestedTrigger>(change, change.nestedInputId())) {
        nested->fire(CallbackData{nullptr, 0.0});
        return;
    }
    if (resolveForAction<StateMachineTrigger>(change, change.inputId())) {
        controller.setInputValue(change.inputId(), true);
    }
}

void performAlignTarget(ListenerAlignTarget& align, const ListenerInvocation& invocation) {
    auto target = resolveForAction<Node>(align, align.targetId());
    if (!target) return;
    native::Vec2D position, previous;
    if (const auto* pointer = std::get_if<PointerListenerInvocation>(&invocation)) {
        position = pointer->position;
        previous = pointer->previousPosition;
    }
    native::Mat2D parentWorld;
    if (const auto* parent = dynamic_cast<const TransformComponent*>(target->parent())) {
        parentWorld = parent->worldTransform();
    }
    native::Mat2D inverse;
    if (!native::Mat2D::invert(inverse, parentWorld)) return;
    const native::Vec2D local = inverse * position;
    if (!align.preserveOffset()) {
        target->setX(local.x);
        target->setY(local.y);
        return;
    }
    const native::Vec2D moved = local - inverse * previous;
    target->setX(target->x() + moved.x);
    target->setY(target->y() + moved.y);
}

void performFocusTarget(FocusActionTarget& action, ListenerActionServices& services) {
    auto target = resolveForAction<Node>(action, action.targetId());
    if (!target) return;
    if (FocusData* focus = firstFocusDataChild(*target)) services.requestFocus(*focus);
}

void performViewModelChange(ListenerViewModelChange& change, StateMachineController& controller,
                           const ListenerInvocation& invocation, ListenerActionServices& services) {
    auto property = resolveForAction<BindableProperty>(change, change.bindablePropertyId());
    BindableProperty* instance = property ? services.bindablePropertyInstance(*property) : nullptr;
    if (instance == nullptr) return;
    // A value the invocation does not carry is not pushed at all.
    if (change.inputValue() != 0 &&
        !applyListenerInputValue(*instance, change.inputValue(), change.inputValueIndex(), invocation)) {
        return;
    }
    services.pushBindableProperty(*instance, controller);
}

}  // namespace

void performListenerAction(ListenerAction& action, StateMachineController& controller,
                           const ListenerInvocation& invocation, ListenerActionServices& services) {
    if (auto* change = dynamic_cast<ListenerBoolChange*>(&action)) {
        performBoolChange(*change, controller);
    } else if (auto* number = dynamic_cast<ListenerNumberChange*>(&action)) {
        if (auto nested = resolveForAction<NestedNumber>(*number, number->nestedInputId())) {
            nested->setNestedValue(number->value());
        } else {
            controller.setInputValue(number->inputId(), number->value());
        }
    } else if (auto* trigger = dynamic_cast<ListenerTriggerChange*>(&action)) {
        performTriggerChange(*trigger, controller);
    } else if (auto* fire = dynamic_cast<ListenerFireEvent*>(&action)) {
        if (auto event = resolveForAction<Event>(*fire, fire->eventId())) controller.reportEvent(*event);
    } else if (auto* align = dynamic_cast<ListenerAlignTarget*>(&action)) {
        performAlignTarget(*align, invocation);
    } else if (dynamic_cast<FocusActionClear*>(&action) != nullptr) {
        services.clearFocus();
    } else if (auto* traversal = dynamic_cast<FocusActionTraversal*>(&action)) {
        services.traverseFocus(traversal->traversalKind());
    } else if (auto* focus = dynamic_cast<FocusActionTarget*>(&action)) {
        performFocusTarget(*focus, services);
    } else if (auto* viewModel = dynamic_cast<ListenerViewModelChange*>(&action)) {
        performViewModelChange(*viewModel, controller, invocation, services);
    } else {
        services.performOther(action, controller, invocation);
    }
}

void performListenerChanges(const StateMachineListener& listener, StateMachineController& controller,
                            const ListenerInvocation& invocation, ListenerActionServices& services) {
    const auto& actions = listener.actions().values();
    const std::size_t count = actions.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Held for the call: an action may remove itself from the document.
        auto held = std::static_pointer_cast<ListenerAction>(actions[i]->shared_from_this());
        performListenerAction(*held, controller, invocation, services);
        if (actions.size() != count) throwConcurrentModification("listener actions");
    }
}

}  // namespace kavo::model
