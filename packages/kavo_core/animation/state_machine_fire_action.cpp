#include "kavo_core/animation/state_machine_fire_action.hpp"

#include "kavo_core/animation/state_machine_layer.hpp"

namespace kavo::model {

StateMachineFireOccurance StateMachineFireAction::occurs() const {
    return occursValue() == 1 ? StateMachineFireOccurance::onExit
                              : StateMachineFireOccurance::onEnter;
}

void StateMachineFireAction::attachToLayerComponent() {
    auto* context = nullableContext();
    auto owner = context == nullptr ? nullptr
                                    : context->resolve<StateMachineLayerComponent>(layerComponentId());
    owner_ = owner;
    if (owner != nullptr) owner->internalAddFireEvent(*this);
}

void StateMachineFireAction::onAddedDirty() { attachToLayerComponent(); }

void StateMachineFireAction::onRemoved() {
    StateMachineFireActionBase::onRemoved();
    if (auto* owner = layerComponent()) owner->internalRemoveFireEvent(*this);
    owner_.reset();
}

void StateMachineFireAction::layerComponentIdChanged(const core::Id& /*from*/,
                                                     const core::Id& /*to*/) {
    if (auto* owner = layerComponent()) owner->internalRemoveFireEvent(*this);
    owner_.reset();
    attachToLayerComponent();
}

void StateMachineFireAction::occursValueChanged(int64_t /*from*/, int64_t /*to*/) {
    changed_.notify();
}

void StateMachineFireAction::fireOrderChanged(const fractional::FractionalIndex& /*from*/,
                                              const fractional::FractionalIndex& /*to*/) {
    if (auto* owner = layerComponent()) owner->fireOrderChanged();
}

}  // namespace kavo::model
