#include "kavo_core/animation/state_machine_layer.hpp"

#include <algorithm>

#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/state_transition.hpp"
#include "kavo_core/generated/any_state.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "kavo_core/generated/exit_state.hpp"
#include "kavo_core/animation/listener_action.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"

namespace kavo::model {

namespace {

template <class T>
bool addOnce(std::vector<T*>& list, T& item) {
    if (std::find(list.begin(), list.end(), &item) != list.end()) return false;
    list.push_back(&item);
    return true;
}

}  // namespace

// ---- Layer components ----

fractional::FractionalIndex LayerComponentEvents::orderOf(StateMachineFireAction* const& item) const {
    return item->fireOrder();
}

void LayerComponentEvents::setOrderOf(StateMachineFireAction*& item,
                                      const fractional::FractionalIndex& index) {
    item->setFireOrder(index);
}

fractional::FractionalIndex LayerComponentListenerActions::orderOf(ListenerAction* const& item) const {
    return item->order();
}

void LayerComponentListenerActions::setOrderOf(ListenerAction*& item,
                                               const fractional::FractionalIndex& index) {
    item->setOrder(index);
}

void StateMachineLayerComponent::internalAddFireEvent(StateMachineFireAction& action) {
    const auto& values = fireActions_.values();
    if (std::find(values.begin(), values.end(), &action) != values.end()) return;
    fireActions_.add(&action);
    fireOrderChanged();
}

void StateMachineLayerComponent::internalRemoveFireEvent(StateMachineFireAction& action) {
    fireActions_.remove(&action);
    fireActionsNotifier_.notify();
}

void StateMachineLayerComponent::fireOrderChanged() {
    queueListSort(*this, sortEventsSlot_, &StateMachineLayerComponent::fireActions_,
                  &StateMachineLayerComponent::fireActionsNotifier_);
}

void StateMachineLayerComponent::internalAddListenerAction(ListenerAction& action) {
    const auto& values = listenerActions_.values();
    if (std::find(values.begin(), values.end(), &action) != values.end()) return;
    listenerActions_.add(&action);
    listenerActionOrderChanged();
}

void StateMachineLayerComponent::internalRemoveListenerAction(ListenerAction& action) {
    listenerActions_.remove(&action);
    listenerActionsNotifier_.notify();
}

void StateMachineLayerComponent::listenerActionOrderChanged() {
    queueListSort(*this, sortListenerActionsSlot_, &StateMachineLayerComponent::listenerActions_,
                  &StateMachineLayerComponent::listenerActionsNotifier_);
}

void StateMachineLayerComponent::onRemoved() {
    removeDependants(*this, fireActions_);
    removeDependants(*this, listenerActions_);
    StateMachineLayerComponentBase::onRemoved();
}

// ---- Layer ----

bool StateMachineLayer::internalAddState(LayerState& state) {
    addOnce(states_, state);
    if (dynamic_cast<EntryState*>(&state) != nullptr) entryState_ = &state;
    else if (dynamic_cast<AnyState*>(&state) != nullptr) anyState_ = &state;
    else if (dynamic_cast<ExitState*>(&state) != nullptr) exitState_ = &state;
    tellManager([&](StateMachineLayerManager& manager) { manager.onStateAdded(state); });
    for (StateTransition* transition : state.transitions()) internalAddTransition(*transition);
    return true;
}

bool StateMachineLayer::internalRemoveState(LayerState& state) {
    std::erase(states_, &state);
    for (LayerState** kind : {&anyState_, &exitState_, &entryState_}) {
        if (*kind == &state) *kind = nullptr;
    }
    tellManager([&](StateMachineLayerManager& manager) { manager.onStateRemoved(state); });
    return true;
}

void StateMachineLayer::internalAddTransition(StateTransition& transition) {
    if (!addOnce(transitions_, transition)) return;
    tellManager([&](StateMachineLayerManager& manager) { manager.onTransitionAdded(transition); });
}

void StateMachineLayer::internalRemoveTransition(StateTransition& transition) {
    if (std::erase(transitions_, &transition) == 0) return;
    tellManager([&](StateMachineLayerManager& manager) { manager.onTransitionRemoved(transition); });
}

void StateMachineLayer::flagsChanged(int64_t /*from*/, int64_t /*to*/) {
    tellManager([](StateMachineLayerManager& manager) { manager.onLayerFlagsChanged(); });
}

void StateMachineLayer::stageZoomChanged(double /*from*/, double /*to*/) {
    tellManager([](StateMachineLayerManager& manager) { manager.onStageViewChanged(); });
}

void StateMachineLayer::stageXChanged(double from, double to) { stageZoomChanged(from, to); }
void StateMachineLayer::stageYChanged(double from, double to) { stageZoomChanged(from, to); }

void StateMachineLayer::onRemoved() {
    // Also while changes are applied: a state is the layer's own, and one
    // the change set removes too is found gone already.
    std::vector<LayerState*> copy = std::move(states_);
    states_.clear();
    entryState_ = anyState_ = exitState_ = nullptr;
    if (auto* context = nullableContext()) {
        for (LayerState* state : copy) {
            auto held = state->shared_from_this();
            context->removeObject(*state);
            // A state the store no longer held never ran its hook.
            state->internalForgetLayer(*this);
        }
    }
    StateMachineLayerBase::onRemoved();
}

}  // namespace kavo::model
