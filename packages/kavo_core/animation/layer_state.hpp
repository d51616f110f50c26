#pragma once

#include <memory>
#include <vector>

#include "core/store/core.hpp"
#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/generated/layer_state_base.hpp"

namespace kavo::model {

class StateTransition;

// The outgoing transitions of a state in their `transitionOrder`.
class StateTransitions : public fractional::FractionallyIndexedList<StateTransition*> {
public:
    fractional::FractionalIndex orderOf(StateTransition* const& item) const override;
    void setOrderOf(StateTransition*& item, const fractional::FractionalIndex& index) override;
};

// The canvas item drawing a state.
class LayerStateDelegate {
public:
    virtual ~LayerStateDelegate() = default;
    virtual void onTranslationChanged() = 0;
    virtual void onDisplayStringChanged() {}
    // Being current or the playing progress changed.
    virtual void appearanceChanged() {}
};

// A state of a layer: joins the layer of `layerId` when added (a later
// change of the id does not move it), owns its outgoing transitions and
// knows which states lead into it. UI thread only.
class LayerState : public LayerStateBase {
public:
    StateMachineLayer* layer() const { return layer_.lock().get(); }
    const StateTransitions& transitions() const { return transitions_; }
    const std::vector<LayerState*>& incomingStates() const { return incomingStates_; }
    Notifier& transitionsNotifier() { return transitionsNotifier_; }
    // Set and cleared by the canvas item, which must not outlive that.
    LayerStateDelegate* delegate() const { return delegate_; }
    void setDelegate(LayerStateDelegate* delegate) { delegate_ = delegate; }

    // Run-time view of play: whether a layer plays this state, and how far.
    bool isCurrentState() const { return isCurrentState_; }
    void setIsCurrentState(bool value);
    double stateProgress() const { return stateProgress_; }
    void setStateProgress(double value);

    void internalAddTransition(StateTransition& transition);
    void internalRemoveTransition(StateTransition& transition);
    void transitionOrderChanged();
    // Its layer went without this state's own removal running.
    void internalForgetLayer(const StateMachineLayer& layer);

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    virtual void onIsCurrentChanged() {}
    void xChanged(double from, double to) override;
    void yChanged(double from, double to) override;

private:
    LayerState* otherEnd(const StateTransition& transition) const;

    std::weak_ptr<StateMachineLayer> layer_;
    StateTransitions transitions_;
    std::vector<LayerState*> incomingStates_;
    std::shared_ptr<const std::function<void()>> sortTransitionsSlot_;
    Notifier transitionsNotifier_;
    LayerStateDelegate* delegate_ = nullptr;
    bool isCurrentState_ = false;
    double stateProgress_ = 0.0;
};

}  // namespace kavo::model
