#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/animation/state_machine_component.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/state_machine_layer_base.hpp"
#include "kavo_core/generated/state_machine_layer_component_base.hpp"

namespace kavo::model {

class LayerState;
class ListenerAction;
class StateMachineFireAction;
class StateTransition;

// Queues, once per cleaning pass, the repair and sort of an owner's list
// followed by its notifier. Repairs are not captured here.
template <class Owner, class List>
void queueListSort(Owner& owner, std::shared_ptr<const std::function<void()>>& slot,
                   List Owner::*list, Notifier Owner::*notifier) {
    queueCleanStep(owner, slot, [list, notifier](core::Core& self) {
        auto& held = static_cast<Owner&>(self);
        (held.*list).validateFractional();
        (held.*list).sortFractional();
        (held.*notifier).notify();
    });
}

// Removes an owner's dependants from the document: the list is emptied
// first, so their own hooks find nothing to take out. None while changes
// are applied: the journal or the peer brings those removals itself.
template <class List>
void removeDependants(core::Core& owner, List& list) {
    auto* context = owner.nullableContext();
    if (context == nullptr || context->isApplyingJournalEntry()) return;
    auto copy = list.values();
    list.removeAll();
    for (auto* object : copy) context->removeObject(*object);
}

class LayerComponentEvents : public fractional::FractionallyIndexedList<StateMachineFireAction*> {
public:
    fractional::FractionalIndex orderOf(StateMachineFireAction* const& item) const override;
    void setOrderOf(StateMachineFireAction*& item, const fractional::FractionalIndex& index) override;
};

class LayerComponentListenerActions : public fractional::FractionallyIndexedList<ListenerAction*> {
public:
    fractional::FractionalIndex orderOf(ListenerAction* const& item) const override;
    void setOrderOf(ListenerAction*& item, const fractional::FractionalIndex& index) override;
};

// Base of what lives inside a layer (states and transitions): owns the
// fire actions and listener actions attached to it, in their orders, and
// removes them with it. UI thread only.
class StateMachineLayerComponent : public StateMachineLayerComponentBase, public DocumentHooks {
public:
    const LayerComponentEvents& fireActions() const { return fireActions_; }
    const LayerComponentListenerActions& listenerActions() const { return listenerActions_; }
    Notifier& fireActionsNotifier() { return fireActionsNotifier_; }
    Notifier& listenerActionsNotifier() { return listenerActionsNotifier_; }

    // Called by the actions as they join and leave their owner.
    void internalAddFireEvent(StateMachineFireAction& action);
    void internalRemoveFireEvent(StateMachineFireAction& action);
    void fireOrderChanged();
    void internalAddListenerAction(ListenerAction& action);
    void internalRemoveListenerAction(ListenerAction& action);
    void listenerActionOrderChanged();

    void onRemoved() override;

private:
    LayerComponentEvents fireActions_;
    LayerComponentListenerActions listenerActions_;
    std::shared_ptr<const std::function<void()>> sortEventsSlot_;
    std::shared_ptr<const std::function<void()>> sortListenerActionsSlot_;
    Notifier fireActionsNotifier_;
    Notifier listenerActionsNotifier_;
};

class StateMachineLayer;

// What the editor's state machine manager hears from the layer it shows.
class StateMachineLayerManager {
public:
    virtual ~StateMachineLayerManager() = default;
    virtual void onStateAdded(LayerState& state) = 0;
    virtual void onStateRemoved(LayerState& state) = 0;
    virtual void onTransitionAdded(StateTransition& transition) = 0;
    virtual void onTransitionRemoved(StateTransition& transition) = 0;
    virtual void onLayerFlagsChanged() = 0;
    virtual void onStageViewChanged() = 0;
};

// A graph of states of a machine, with its entry, any and exit states.
// Keeps its states and their transitions in the order they joined, each
// once. UI thread only.
class StateMachineLayer : public StateMachineLayerBase {
public:
    static constexpr int64_t disabledFlag = 1;
    static constexpr int64_t snappingFlag = 2;

    const std::vector<LayerState*>& states() const { return states_; }
    const std::vector<StateTransition*>& transitions() const { return transitions_; }
    LayerState* entryState() const { return entryState_; }
    LayerState* anyState() const { return anyState_; }
    LayerState* exitState() const { return exitState_; }
    bool isDisabled() const { return (flags() & disabledFlag) != 0; }
    bool snappingEnabled() const { return (flags() & snappingFlag) != 0; }

    // The manager showing the layer sets itself and clears itself when it
    // leaves; it must not outlive that.
    StateMachineLayerManager* manager() const { return manager_; }
    void setManager(StateMachineLayerManager* manager) { manager_ = manager; }

    bool internalAddState(LayerState& state);
    bool internalRemoveState(LayerState& state);
    void internalAddTransition(StateTransition& transition);
    void internalRemoveTransition(StateTransition& transition);

    MachineList machineList() const override { return MachineList::layers; }
    void onRemoved() override;

protected:
    void flagsChanged(int64_t from, int64_t to) override;
    void stageZoomChanged(double from, double to) override;
    void stageXChanged(double from, double to) override;
    void stageYChanged(double from, double to) override;

private:
    template <class F>
    void tellManager(F&& call) {
        if (manager_ != nullptr) call(*manager_);
    }

    // States and transitions leave through their own removal hooks, which
    // keep these lists free of removed objects.
    std::vector<LayerState*> states_;
    std::vector<StateTransition*> transitions_;
    LayerState* entryState_ = nullptr;
    LayerState* anyState_ = nullptr;
    LayerState* exitState_ = nullptr;
    StateMachineLayerManager* manager_ = nullptr;
};

}  // namespace kavo::model
