#pragma once

#include <memory>

#include "fractional/fractionally_indexed_list.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/generated/state_transition_base.hpp"
#include "kavo_core/generated/transition_condition_base.hpp"

namespace kavo::model {

class KeyFrameInterpolator;
class LayerState;
class TransitionCondition;

class StateTransitionConditions
    : public fractional::FractionallyIndexedList<TransitionCondition*> {
public:
    fractional::FractionalIndex orderOf(TransitionCondition* const& item) const override;
    void setOrderOf(TransitionCondition*& item, const fractional::FractionalIndex& index) override;
};

// The canvas item drawing a transition's arrow.
class StateTransitionDelegate {
public:
    virtual ~StateTransitionDelegate() = default;
    virtual void appearanceChanged() = 0;
};

// A transition from one state of a layer to another, with its conditions
// in their `conditionOrder`. Listed by its source state while it is valid
// (it has both ends and they differ). UI thread only.
class StateTransition : public StateTransitionBase {
public:
    static constexpr int64_t disabledFlag = 1;

    LayerState* stateFrom() const { return stateFrom_.lock().get(); }
    LayerState* stateTo() const { return stateTo_.lock().get(); }
    KeyFrameInterpolator* interpolator() const;
    void setInterpolator(KeyFrameInterpolator* value);
    const StateTransitionConditions& conditions() const { return conditions_; }
    Notifier& conditionsNotifier() { return conditionsNotifier_; }
    bool isDisabled() const { return (flags() & disabledFlag) != 0; }
    // Both ends present and apart.
    bool isValidTransition() const;
    // Resolves the target again through the source state, so the state that
    // `stateToId` names now (one brought back by undo) knows of it.
    void internalResolveTarget();

    // Called by conditions as they join and leave.
    bool internalAddCondition(TransitionCondition& condition);
    bool internalRemoveCondition(TransitionCondition& condition);
    void appendCondition(TransitionCondition& condition);
    void markConditionOrderDirty();

    // Set and cleared by the canvas item, which must not outlive that.
    StateTransitionDelegate* delegate() const { return delegate_; }
    void setDelegate(StateTransitionDelegate* delegate) { delegate_ = delegate; }

    // How far the running mix is, for the canvas; 0 when not mixing.
    double transitionProgress() const { return transitionProgress_; }
    void setTransitionProgress(double value) { transitionProgress_ = value; }
    // The weight given in the layer's current random pick.
    int64_t evaluatedWeight() const { return evaluatedWeight_; }
    void setEvaluatedWeight(int64_t weight) { evaluatedWeight_ = weight; }

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void stateFromIdChanged(const core::Id& from, const core::Id& to) override;
    void stateToIdChanged(const core::Id& from, const core::Id& to) override;
    void flagsChanged(int64_t from, int64_t to) override;
    void transitionOrderChanged(const fractional::FractionalIndex& from,
                                const fractional::FractionalIndex& to) override;
    void interpolatorIdChanged(const core::Id& from, const core::Id& to) override;

private:
    std::shared_ptr<LayerState> resolveState(const core::Id& id) const;
    void sortConditions();

    std::weak_ptr<LayerState> stateFrom_;
    std::weak_ptr<LayerState> stateTo_;
    std::weak_ptr<KeyFrameInterpolator> interpolator_;
    StateTransitionConditions conditions_;
    std::shared_ptr<const std::function<void()>> sortConditionsSlot_;
    Notifier conditionsNotifier_;
    StateTransitionDelegate* delegate_ = nullptr;
    double transitionProgress_ = 0.0;
    int64_t evaluatedWeight_ = 0;
};

// A test a transition makes before it is taken; joins the transition of
// `transitionId`. UI thread only.
class TransitionCondition : public TransitionConditionBase, public DocumentHooks {
public:
    // None when the id resolves to no transition.
    StateTransition* transition() const;
    Notifier& changed() { return changed_; }

    void onAddedDirty() override;
    void onRemoved() override;

protected:
    void transitionIdChanged(const core::Id& from, const core::Id& to) override;
    void conditionOrderChanged(const fractional::FractionalIndex& from,
                               const fractional::FractionalIndex& to) override;

private:
    StateTransition* transitionOf(const core::Id& id) const;

    Notifier changed_;
};

}  // namespace kavo::model
