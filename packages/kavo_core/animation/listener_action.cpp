#include "kavo_core/animation/listener_action.hpp"

#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/animation/state_transition.hpp"

namespace kavo::model {

ListenerActionParentKind ListenerAction::parentKind() const {
    const int64_t kind = (flags() & parentKindMask) >> parentKindShift;
    // 3 names no kind: it reads as a listener's.
    return kind == 3 ? ListenerActionParentKind::listener
                     : static_cast<ListenerActionParentKind>(kind);
}

void ListenerAction::setParentKind(ListenerActionParentKind kind) {
    setFlags((flags() & ~parentKindMask) | (static_cast<int64_t>(kind) << parentKindShift));
}

StateMachineFireOccurance ListenerAction::occurance() const {
    return (flags() & occuranceBit) != 0 ? StateMachineFireOccurance::onExit
                                         : StateMachineFireOccurance::onEnter;
}

void ListenerAction::setOccurance(StateMachineFireOccurance occurance) {
    const int64_t bit = occurance == StateMachineFireOccurance::onExit ? occuranceBit : 0;
    setFlags((flags() & ~occuranceBit) | bit);
}

void ListenerAction::setListener(StateMachineListener* value) {
    if (value == listener()) return;
    leaveOwners();
    listener_ = weakDocumentRef(value);
    if (value != nullptr) value->internalAddAction(*this);
    setListenerId(value == nullptr ? core::Id() : value->id());
}

void ListenerAction::leaveOwners() {
    if (auto* component = layerComponent()) component->internalRemoveListenerAction(*this);
    if (auto* owner = listener()) owner->internalRemoveAction(*this);
    layerComponent_.reset();
    listener_.reset();
}

void ListenerAction::attachToOwner() {
    leaveOwners();
    auto* context = nullableContext();
    if (context == nullptr) return;
    if (auto component = context->resolve<StateMachineLayerComponent>(listenerId())) {
        layerComponent_ = component;
        setParentKind(dynamic_cast<StateTransition*>(component.get()) != nullptr
                          ? ListenerActionParentKind::transition
                          : ListenerActionParentKind::state);
        component->internalAddListenerAction(*this);
        return;
    }
    auto owner = context->resolve<StateMachineListener>(listenerId());
    if (owner == nullptr) return;
    setParentKind(ListenerActionParentKind::listener);
    listener_ = owner;
    owner->internalAddAction(*this);
}

void ListenerAction::onAddedDirty() { attachToOwner(); }

bool ListenerAction::validate() {
    auto* context = nullableContext();
    return context != nullptr &&
           (context->resolve<StateMachineLayerComponent>(listenerId()) != nullptr ||
            context->resolve<StateMachineListener>(listenerId()) != nullptr);
}

void ListenerAction::onRemoved() {
    leaveOwners();
    ListenerActionBase::onRemoved();
}

void ListenerAction::listenerIdChanged(const core::Id& from, const core::Id& to) {
    if (from == to) return;
    attachToOwner();
}

void ListenerAction::orderChanged(const fractional::FractionalIndex& /*from*/,
                                  const fractional::FractionalIndex& /*to*/) {
    if (auto* component = layerComponent()) component->listenerActionOrderChanged();
    if (auto* owner = listener()) owner->markActionOrderDirty();
}

}  // namespace kavo::model
