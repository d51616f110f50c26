#include "kavo_core/animation/layer_state.hpp"

#include <algorithm>

#include "kavo_core/animation/state_transition.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& layerStateLog() {
    static const auto& log = utilities::Logger::get("layer_state");
    return log;
}

}  // namespace

fractional::FractionalIndex StateTransitions::orderOf(StateTransition* const& item) const {
    return item->transitionOrder();
}

void StateTransitions::setOrderOf(StateTransition*& item, const fractional::FractionalIndex& index) {
    item->setTransitionOrder(index);
}

LayerState* LayerState::otherEnd(const StateTransition& transition) const {
    if (transition.stateFrom() == this) return transition.stateTo();
    if (transition.stateTo() == this) return transition.stateFrom();
    return nullptr;
}

void LayerState::internalAddTransition(StateTransition& transition) {
    if (!transition.isValidTransition()) return;
    // A transition taken in again (its target moved) is listed once.
    const auto& listed = transitions_.values();
    if (std::find(listed.begin(), listed.end(), &transition) == listed.end()) {
        transitions_.add(&transition);
    }
    if (LayerState* other = otherEnd(transition)) {
        auto& incoming = other->incomingStates_;
        if (std::find(incoming.begin(), incoming.end(), this) == incoming.end()) {
            incoming.push_back(this);
        }
    }
    if (StateMachineLayer* owner = layer()) owner->internalAddTransition(transition);
    transitionOrderChanged();
}

void LayerState::internalRemoveTransition(StateTransition& transition) {
    transitions_.remove(&transition);
    if (LayerState* other = otherEnd(transition)) {
        const bool stillLinked = std::any_of(
            transitions_.begin(), transitions_.end(),
            [&](const StateTransition* left) { return otherEnd(*left) == other; });
        if (!stillLinked) std::erase(other->incomingStates_, this);
    }
    if (StateMachineLayer* owner = layer()) owner->internalRemoveTransition(transition);
    transitionsNotifier_.notify();
}

void LayerState::transitionOrderChanged() {
    queueListSort(*this, sortTransitionsSlot_, &LayerState::transitions_,
                  &LayerState::transitionsNotifier_);
}

void LayerState::internalForgetLayer(const StateMachineLayer& owner) {
    if (layer() == &owner) layer_.reset();
}

void LayerState::xChanged(double /*from*/, double /*to*/) {
    if (delegate_ != nullptr) delegate_->onTranslationChanged();
}

void LayerState::yChanged(double from, double to) { xChanged(from, to); }

void LayerState::onAddedDirty() {
    auto owner = context().resolve<StateMachineLayer>(layerId());
    if (owner == nullptr) {
        layerStateLog().severe("Failed to resolve state machine layer with id " +
                               layerId().toString());
        return;
    }
    layer_ = owner;
    owner->internalAddState(*this);
    // Undo brings a removed state back as a new object: the transitions
    // that lead into it still hold the one that went.
    const std::vector<StateTransition*> listed = owner->transitions();
    for (StateTransition* transition : listed) {
        if (transition->stateToId() == id() && transition->stateTo() != this) {
            transition->internalResolveTarget();
        }
    }
}

void LayerState::onRemoved() {
    if (StateMachineLayer* owner = layer()) {
        owner->internalRemoveState(*this);
        // While changes are applied the transitions leave after this state
        // is gone and cannot reach the layer: it must not keep their
        // addresses.
        for (StateTransition* transition : transitions_.values()) {
            owner->internalRemoveTransition(*transition);
        }
    }
    removeDependants(*this, transitions_);
    StateMachineLayerComponent::onRemoved();
}

void LayerState::setIsCurrentState(bool value) {
    if (isCurrentState_ == value) return;
    isCurrentState_ = value;
    if (delegate_ != nullptr) delegate_->appearanceChanged();
    onIsCurrentChanged();
}

void LayerState::setStateProgress(double value) {
    if (stateProgress_ == value) return;  // a NaN never equals: stored again
    stateProgress_ = value;
    if (delegate_ != nullptr) delegate_->appearanceChanged();
}

}  // namespace kavo::model
