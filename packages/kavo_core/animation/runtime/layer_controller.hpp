#pragma once

#include <memory>

#include "kavo_core/animation/runtime/animation_reset.hpp"
#include "kavo_core/animation/runtime/state_instance.hpp"

namespace kavo::model {

class KavoCoreContext;
class LayerState;
class LinearAnimation;
class StateMachineHost;
class StateMachineLayer;
class StateTransition;

// The runtime of one layer: its current state, the state being mixed out,
// the transition last taken and the mix between them. An idle layer (no
// transition allowed, nothing animating) costs one walk of its transitions.
// UI thread only.
class LayerController {
public:
    // The most state changes of one layer in one frame.
    static constexpr int maxStateChanges = 101;

    // Starts in the layer's entry state.
    LayerController(StateMachineLayer& layer, StateMachineHost& host, KavoCoreContext& core);
    ~LayerController();
    LayerController(const LayerController&) = delete;
    LayerController& operator=(const LayerController&) = delete;

    // Advances by `elapsed`, settles through transitions and applies. Whether
    // the layer still needs frames.
    bool apply(double elapsed);

    // Changes to no state (exit events, "Done") and drops every instance.
    void finish();

    StateMachineLayer& layer() const { return layer_; }
    const StateInstance* currentState() const { return current_.get(); }
    const StateInstance* stateFrom() const { return from_.get(); }
    StateTransition* transition() const;
    double mix() const { return mix_; }
    bool waitingForExit() const { return waitingForExit_; }
    bool hasAnimationReset() const { return reset_ != nullptr; }
    // Set once more than the allowed state changes happened in one frame.
    bool exceededStateChanges() const { return exceeded_; }
    bool isTransitioning() const;

    // One state change attempt (the any state's transitions first).
    bool updateState();

private:
    bool tryChangeState(const StateInstance* from);
    StateTransition* findAllowedTransition(const StateInstance& from);
    StateTransition* findRandomTransition(const StateInstance& from);
    void changeState(LayerState* state, StateTransition* transition);
    void updateMix(double elapsed);
    void applyStates();

    StateMachineLayer& layer_;
    StateMachineHost& host_;
    KavoCoreContext& core_;
    std::unique_ptr<StateInstance> anyState_;
    std::unique_ptr<StateInstance> current_;
    std::unique_ptr<StateInstance> from_;
    // Kept alive while it is the last one taken.
    std::shared_ptr<StateTransition> transition_;
    double mix_ = 1.0;
    double mixFrom_ = 1.0;
    bool pauseFrom_ = false;
    bool transitionCompleted_ = false;
    bool waitingForExit_ = false;
    bool exceeded_ = false;
    std::shared_ptr<LinearAnimation> holdAnimation_;
    double holdTime_ = 0.0;
    animation_reset::ResetHandle reset_;
};

}  // namespace kavo::model
