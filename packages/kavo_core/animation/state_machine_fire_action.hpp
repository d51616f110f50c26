#pragma once

#include <cstdint>
#include <memory>

#include "kavo_core/base/document_hooks.hpp"
#include "kavo_core/document/notifier.hpp"
#include "kavo_core/generated/state_machine_fire_action_base.hpp"

namespace kavo::model {

class StateMachineLayerComponent;

enum class StateMachineFireOccurance : int64_t { onEnter, onExit };

// Something a state or transition fires when entered or left. Joins the
// layer component of `layerComponentId` and follows changes of that id.
// UI thread only.
class StateMachineFireAction : public StateMachineFireActionBase, public DocumentHooks {
public:
    // Held weakly: an owner gone from memory reads as none.
    StateMachineLayerComponent* layerComponent() const { return owner_.lock().get(); }
    // Indices past the known ones (from files or peers) read as on enter.
    StateMachineFireOccurance occurs() const;
    Notifier& changed() { return changed_; }

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void layerComponentIdChanged(const core::Id& from, const core::Id& to) override;
    void occursValueChanged(int64_t from, int64_t to) override;
    void fireOrderChanged(const fractional::FractionalIndex& from,
                          const fractional::FractionalIndex& to) override;

private:
    void attachToLayerComponent();

    std::weak_ptr<StateMachineLayerComponent> owner_;
    Notifier changed_;
};

}  // namespace kavo::model
