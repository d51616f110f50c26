#include "kavo_core/animation/state_machine.hpp"

#include <algorithm>

#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/document/kavo_file.hpp"
#include "kavo_core/generated/state_machine_input.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"

namespace kavo::model {

namespace {

int listenerPriorityOf(const StateMachineComponent& component) {
    if (const auto* single = dynamic_cast<const StateMachineListenerSingle*>(&component)) {
        return listenerTypePriority(single->listenerTypeValue());
    }
    // A listener's input types join it with the listeners themselves; until
    // then it has none, which ranks first.
    return 0;
}

}  // namespace

// ---- Machine ----

StateMachine::StateMachine() = default;
StateMachine::~StateMachine() = default;

StateMachineComponents* StateMachine::list(MachineList kind) {
    switch (kind) {
        case MachineList::inputs: return &inputs_;
        case MachineList::layers: return &layers_;
        case MachineList::listeners: return &listeners_;
        case MachineList::none: return nullptr;
    }
    return nullptr;
}

StateMachineComponent* StateMachine::inputLookup(const core::Id& id) const {
    const auto it = inputLookup_.find(id);
    return it == inputLookup_.end() ? nullptr : it->second;
}

StateMachineComponent* StateMachine::listenerLookup(const core::Id& id) const {
    const auto it = listenerLookup_.find(id);
    return it == listenerLookup_.end() ? nullptr : it->second;
}

void StateMachine::listChanged(MachineList kind) {
    if (kind == MachineList::none) return;
    auto& slot = sortSlots_[static_cast<size_t>(kind)];
    queueCleanStep(*this, slot, [kind](core::Core& self) {
        auto& machine = static_cast<StateMachine&>(self);
        machine.sortComponents(*machine.list(kind), false);
    });
}

void StateMachine::inputAdded() { listChanged(MachineList::inputs); }
void StateMachine::listenerAdded() { listChanged(MachineList::listeners); }
void StateMachine::layerAdded() { listChanged(MachineList::layers); }

void StateMachine::sortComponents(StateMachineComponents& list, bool validate) {
    if (validate) repairListOrders(*this, list);
    list.sortFractional();
    if (&list == &inputs_) {
        for (StateMachineComponent* item : inputs_) inputLookup_[item->id()] = item;
        inputsNotifier_.notify();
    } else if (&list == &layers_) {
        layersNotifier_.notify();
    } else if (&list == &listeners_) {
        for (StateMachineComponent* item : listeners_) listenerLookup_[item->id()] = item;
        listenersNotifier_.notify();
    }
}

std::vector<StateMachineComponent*> StateMachine::sortedListeners() const {
    struct Ranked {
        StateMachineComponent* component;
        size_t position;
        bool isListener;
        int priority;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(listeners_.length());
    for (size_t i = 0; i < listeners_.length(); i++) {
        StateMachineComponent* component = listeners_[i];
        const bool isListener = dynamic_cast<const StateMachineListener*>(component) != nullptr;
        ranked.push_back({component, i, isListener, isListener ? listenerPriorityOf(*component) : 0});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.isListener != b.isListener) return a.isListener;
        if (a.isListener && a.priority != b.priority) return a.priority < b.priority;
        return a.position < b.position;
    });
    std::vector<StateMachineComponent*> result;
    result.reserve(ranked.size());
    for (const Ranked& entry : ranked) result.push_back(entry.component);
    return result;
}

std::vector<StateMachineInput*> StateMachine::stateMachineInputs() const {
    std::vector<StateMachineInput*> result;
    for (StateMachineComponent* component : inputs_) {
        if (auto* input = dynamic_cast<StateMachineInput*>(component)) result.push_back(input);
    }
    return result;
}

std::vector<StateMachineLayer*> StateMachine::layerList() const {
    std::vector<StateMachineLayer*> result;
    result.reserve(layers_.length());
    for (StateMachineComponent* component : layers_) {
        result.push_back(static_cast<StateMachineLayer*>(component));
    }
    return result;
}

StateMachineLayer* StateMachine::editingLayer() const { return editingLayer_.lock().get(); }

void StateMachine::setEditingLayer(StateMachineLayer* layer) {
    setEditingLayerId(layer == nullptr ? core::Id::zero : layer->id());
    if (layer == editingLayer()) return;
    editingLayer_ = weakDocumentRef(layer);
    editingLayerNotifier_.notify();
}

void StateMachine::editingLayerIdChanged(const core::Id& /*from*/, const core::Id& to) {
    auto* context = nullableContext();
    setEditingLayer(context == nullptr ? nullptr : context->resolve<StateMachineLayer>(to).get());
}

void StateMachine::onAddedDirty() {
    setEditingLayer(context().resolve<StateMachineLayer>(editingLayerId()).get());
}

void StateMachine::onRemoved() {
    // Also while changes are applied: the components name the machine, and
    // removing one the change set removes as well finds it gone already.
    for (StateMachineComponents* list : {&inputs_, &layers_, &listeners_}) {
        std::vector<StateMachineComponent*> copy = list->values();
        list->removeAll();
        for (StateMachineComponent* component : copy) {
            auto held = component->shared_from_this();
            if (auto* context = nullableContext()) context->removeObject(*component);
            if (component->stateMachine() == this) component->stateMachine_.reset();
        }
    }
    editingLayer_.reset();
    StateMachineBase::onRemoved();
}

}  // namespace kavo::model
