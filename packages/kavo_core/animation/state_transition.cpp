#include "kavo_core/animation/state_transition.hpp"

#include <algorithm>

#include "kavo_core/animation/cubic_interpolator.hpp"
#include "kavo_core/animation/key_frame_interpolation.hpp"
#include "kavo_core/animation/key_frame_interpolator.hpp"
#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/stored_enum.hpp"
#include "kavo_core/generated/entry_state.hpp"
#include "utilities/logging/logger.hpp"

namespace kavo::model {

namespace {

const utilities::Logger& stateTransitionLog() {
    static const auto& log = utilities::Logger::get("state_transition");
    return log;
}

const utilities::Logger& transitionConditionLog() {
    static const auto& log = utilities::Logger::get("transition_condition");
    return log;
}

bool isEntryState(const LayerState* state) {
    return dynamic_cast<const EntryState*>(state) != nullptr;
}

}  // namespace

fractional::FractionalIndex StateTransitionConditions::orderOf(TransitionCondition* const& item) const {
    return item->conditionOrder();
}

void StateTransitionConditions::setOrderOf(TransitionCondition*& item,
                                           const fractional::FractionalIndex& index) {
    item->setConditionOrder(index);
}

// ---- Transition ----

std::shared_ptr<LayerState> StateTransition::resolveState(const core::Id& id) const {
    auto* context = nullableContext();
    return context == nullptr ? nullptr : context->resolve<LayerState>(id);
}

bool StateTransition::isValidTransition() const {
    LayerState* from = stateFrom();
    LayerState* to = stateTo();
    return from != nullptr && to != nullptr && from != to;
}

KeyFrameInterpolator* StateTransition::interpolator() const { return interpolator_.lock().get(); }

void StateTransition::setInterpolator(KeyFrameInterpolator* value) {
    if (value == interpolator()) return;
    interpolator_ = weakDocumentRef(value);
    setInterpolatorId(value == nullptr ? core::Id::zero : value->id());
}

bool StateTransition::internalAddCondition(TransitionCondition& condition) {
    const auto& listed = conditions_.values();
    if (std::find(listed.begin(), listed.end(), &condition) != listed.end()) return false;
    conditions_.add(&condition);
    markConditionOrderDirty();
    return true;
}

bool StateTransition::internalRemoveCondition(TransitionCondition& condition) {
    const bool was = conditions_.remove(&condition);
    markConditionOrderDirty();
    return was;
}

void StateTransition::appendCondition(TransitionCondition& condition) {
    TransitionCondition* item = &condition;
    conditions_.moveToEnd(item);
    condition.setTransitionId(id());
}

void StateTransition::markConditionOrderDirty() {
    queueCleanStep(*this, sortConditionsSlot_,
                   [](core::Core& self) { static_cast<StateTransition&>(self).sortConditions(); });
}

void StateTransition::sortConditions() {
    repairListOrders(*this, conditions_);
    conditions_.sortFractional();
    conditionsNotifier_.notify();
}

void StateTransition::stateFromIdChanged(const core::Id& /*from*/, const core::Id& to) {
    if (auto old = stateFrom_.lock()) old->internalRemoveTransition(*this);
    auto next = resolveState(to);
    stateFrom_ = next;
    if (next != nullptr) next->internalAddTransition(*this);
}

void StateTransition::stateToIdChanged(const core::Id& /*from*/, const core::Id& /*to*/) {
    internalResolveTarget();
}

void StateTransition::internalResolveTarget() {
    auto source = stateFrom_.lock();
    if (source != nullptr) source->internalRemoveTransition(*this);
    stateTo_ = resolveState(stateToId());
    if (source != nullptr) source->internalAddTransition(*this);
}

void StateTransition::flagsChanged(int64_t /*from*/, int64_t /*to*/) {
    if (delegate_ != nullptr) delegate_->appearanceChanged();
}

void StateTransition::transitionOrderChanged(const fractional::FractionalIndex& /*from*/,
                                             const fractional::FractionalIndex& /*to*/) {
    if (LayerState* source = stateFrom()) source->transitionOrderChanged();
}

void StateTransition::interpolatorIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = nullableContext();
    if (context == nullptr) return;
    setInterpolator(context->resolve<KeyFrameInterpolator>(to).get());
}

void StateTransition::onAddedDirty() {
    auto& context = this->context();
    auto to = context.resolve<LayerState>(stateToId());
    stateTo_ = to;
    if (to == nullptr) {
        stateTransitionLog().severe("Failed to resolve state with id " + stateToId().toString());
    }
    auto from = context.resolve<LayerState>(stateFromId());
    stateFrom_ = from;
    if (from == nullptr) {
        stateTransitionLog().severe("Failed to resolve state with id " + stateFromId().toString());
    } else {
        from->internalAddTransition(*this);
    }
    const bool touchesEntry = isEntryState(from.get()) || isEntryState(to.get());
    if (!interpolatorId().isZero() && !touchesEntry) {
        auto found = context.resolve<KeyFrameInterpolator>(interpolatorId());
        if (found == nullptr) {
            stateTransitionLog().fine("Failed to resolve interpolator with id: " +
                                      interpolatorId().toString());
        } else {
            interpolator_ = found;
        }
    }
    const auto interpolation = storedEnum<KeyFrameInterpolation>(interpolationType(), 6);
    if (interpolation == KeyFrameInterpolation::cubic &&
        dynamic_cast<CubicInterpolator*>(interpolator()) == nullptr) {
        setInterpolationType(static_cast<int64_t>(KeyFrameInterpolation::linear));
    }
}

void StateTransition::onRemoved() {
    if (LayerState* source = stateFrom()) source->internalRemoveTransition(*this);
    removeDependants(*this, conditions_);
    StateMachineLayerComponent::onRemoved();
}

// ---- Conditions ----

StateTransition* TransitionCondition::transitionOf(const core::Id& id) const {
    auto* context = nullableContext();
    return context == nullptr ? nullptr : context->resolve<StateTransition>(id).get();
}

StateTransition* TransitionCondition::transition() const { return transitionOf(transitionId()); }

void TransitionCondition::onAddedDirty() {
    StateTransition* owner = transition();
    if (owner == nullptr) {
        transitionConditionLog().severe("Failed to resolve state with id " +
                                        transitionId().toString());
        return;
    }
    owner->internalAddCondition(*this);
}

void TransitionCondition::onRemoved() {
    TransitionConditionBase::onRemoved();
    if (StateTransition* owner = transition()) owner->internalRemoveCondition(*this);
}

void TransitionCondition::transitionIdChanged(const core::Id& from, const core::Id& to) {
    if (StateTransition* old = transitionOf(from)) old->internalRemoveCondition(*this);
    if (StateTransition* next = transitionOf(to)) next->internalAddCondition(*this);
}

void TransitionCondition::conditionOrderChanged(const fractional::FractionalIndex& /*from*/,
                                                const fractional::FractionalIndex& /*to*/) {
    if (StateTransition* owner = transition()) owner->markConditionOrderDirty();
}

}  // namespace kavo::model
