#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/state_machine_base.hpp"
#include "kavo_core/animation/state_machine_component.hpp"

namespace kavo::model {

class StateMachineInput;
class StateMachineLayer;

// A state machine of an artboard: its inputs, layers and listeners, each
// list kept in `machineOrder`. The lists are sorted in the file's next
// cleaning pass after additions (once per pass however many arrive), at
// once after a reorder. UI thread only.
class StateMachine : public StateMachineBase, public DocumentHooks {
public:
    StateMachine();
    ~StateMachine() override;

    StateMachineComponents& inputs() { return inputs_; }
    StateMachineComponents& layers() { return layers_; }
    StateMachineComponents& listeners() { return listeners_; }
    const StateMachineComponents& inputs() const { return inputs_; }
    const StateMachineComponents& layers() const { return layers_; }
    const StateMachineComponents& listeners() const { return listeners_; }
    // The list of the given kind; null for none.
    StateMachineComponents* list(MachineList kind);

    Notifier& editingLayerNotifier() { return editingLayerNotifier_; }
    Notifier& layersNotifier() { return layersNotifier_; }
    Notifier& inputsNotifier() { return inputsNotifier_; }
    Notifier& listenersNotifier() { return listenersNotifier_; }

    // Filled by the sorts; entries are replaced, never removed.
    StateMachineComponent* inputLookup(const core::Id& id) const;
    StateMachineComponent* listenerLookup(const core::Id& id) const;

    // Queue one sort of the list for the file's next cleaning pass.
    void inputAdded();
    void listenerAdded();
    void layerAdded();
    void listChanged(MachineList kind);
    void sortComponents(StateMachineComponents& list, bool validate = true);

    // Listeners by priority then list position; folders after them.
    std::vector<StateMachineComponent*> sortedListeners() const;
    std::vector<StateMachineInput*> stateMachineInputs() const;
    std::vector<StateMachineLayer*> layerList() const;

    StateMachineLayer* editingLayer() const;
    void setEditingLayer(StateMachineLayer* layer);

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void editingLayerIdChanged(const core::Id& from, const core::Id& to) override;

private:
    using Lookup = std::unordered_map<core::Id, StateMachineComponent*>;

    StateMachineComponents inputs_;
    StateMachineComponents layers_;
    StateMachineComponents listeners_;
    Lookup inputLookup_;
    Lookup listenerLookup_;
    // One queued callback per list, so a pass sorts each list once.
    std::shared_ptr<const std::function<void()>> sortSlots_[3];
    std::weak_ptr<StateMachineLayer> editingLayer_;
    Notifier editingLayerNotifier_;
    Notifier layersNotifier_;
    Notifier inputsNotifier_;
    Notifier listenersNotifier_;
};

}  // namespace kavo::model
