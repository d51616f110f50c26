#pragma once

#include <cstdint>
#include <memory>

#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/listener_action_base.hpp"

namespace kavo::model {

class StateMachineLayerComponent;
class StateMachineListener;

// Which importer an action read from a runtime file attaches to.
enum class ListenerActionParentKind : int64_t { listener, transition, state };

// One thing done when a listener fires or a state or transition is entered
// or left. Its owner is the listener or the layer component `listenerId`
// names; a change of the id moves it. UI thread only.
class ListenerAction : public ListenerActionBase, public DocumentHooks {
public:
    static constexpr int64_t occuranceBit = 1;
    static constexpr int64_t parentKindShift = 1;
    static constexpr int64_t parentKindMask = 3 << parentKindShift;

    // Owners are held weakly: one gone from memory reads as none.
    StateMachineListener* listener() const { return listener_.lock().get(); }
    // Moves the action to `value` (none to detach) and stores its id.
    void setListener(StateMachineListener* value);
    StateMachineLayerComponent* layerComponent() const { return layerComponent_.lock().get(); }

    ListenerActionParentKind parentKind() const;
    void setParentKind(ListenerActionParentKind kind);
    StateMachineFireOccurance occurance() const;
    void setOccurance(StateMachineFireOccurance occurance);
    Notifier& changed() { return changed_; }

    void onAddedDirty() override;
    // An action naming no owner is scrubbed when added.
    bool validate() override;
    void onRemoved() override;

protected:
    void listenerIdChanged(const core::Id& from, const core::Id& to) override;
    void orderChanged(const fractional::FractionalIndex& from,
                      const fractional::FractionalIndex& to) override;

private:
    void leaveOwners();
    void attachToOwner();

    std::weak_ptr<StateMachineListener> listener_;
    std::weak_ptr<StateMachineLayerComponent> layerComponent_;
    Notifier changed_;
};

}  // namespace kavo::model
