#include "kavo_core/animation/runtime/layer_controller.hpp"

#include <algorithm>
#include <random>

#include "kavo_core/animation/layer_state.hpp"
#include "kavo_core/animation/linear_animation.hpp"
#include "kavo_core/animation/runtime/state_machine_host.hpp"
#include "kavo_core/animation/runtime/transition_runtime.hpp"
#include "kavo_core/animation/state_machine_fire_action.hpp"
#include "kavo_core/animation/state_machine_layer.hpp"
#include "kavo_core/animation/state_transition.hpp"

namespace kavo::model {

namespace {

constexpr int64_t randomizeExitFlag = 1;
constexpr int64_t pauseOnExitFlag = 16;
constexpr int64_t enableEarlyExitFlag = 32;

bool isTimed(const StateTransition& transition) { return transition.duration() != 0; }

}  // namespace

LayerController::LayerController(StateMachineLayer& layer, StateMachineHost& host,
                                 KavoCoreContext& core)
    : layer_(layer), host_(host), core_(core) {
    if (LayerState* any = layer.anyState()) anyState_ = makeStateInstance(*any, core);
    changeState(layer.entryState(), nullptr);
}

LayerController::~LayerController() = default;

StateTransition* LayerController::transition() const { return transition_.get(); }

bool LayerController::isTransitioning() const {
    return transition_ && from_ && isTimed(*transition_) && mix_ != 1.0;
}

bool LayerController::apply(double elapsed) {
    if (current_) {
        current_->advance(elapsed, host_);
        current_->state().setStateProgress(current_->progress());
    }
    updateMix(elapsed);
    if (from_ && mix_ < 1.0 && !pauseFrom_) from_->advance(elapsed, host_);
    applyStates();
    for (int changes = 0; changes < maxStateChanges; ++changes) {
        if (!updateState()) {
            if (auto* animation = dynamic_cast<AnimationStateInstance*>(current_.get())) {
                animation->clearSpilledTime();
            }
            if (mix_ != 1.0 || waitingForExit_) return true;
            return current_ && current_->keepGoing();
        }
        applyStates();
    }
    exceeded_ = true;
    host_.stateChangesExceeded(*this);
    return false;
}

void LayerController::finish() {
    changeState(nullptr, nullptr);
    from_.reset();
    anyState_.reset();
}

bool LayerController::updateState() {
    if (isTransitioning() && (transition_->flags() & enableEarlyExitFlag) == 0) return false;
    waitingForExit_ = false;
    return tryChangeState(anyState_.get()) || tryChangeState(current_.get());
}

StateTransition* LayerController::findAllowedTransition(const StateInstance& from) {
    const LayerState& state = from.state();
    if ((state.flags() & randomizeExitFlag) != 0) return findRandomTransition(from);
    const LayerState* currentState = current_ ? &current_->state() : nullptr;
    for (StateTransition* transition : state.transitions()) {
        if (transition->stateTo() == currentState) continue;
        switch (transitionAllowed(*transition, from, *this, host_)) {
            case AllowTransition::yes:
                useTransitionInLayer(*transition, host_, *this);
                return transition;
            case AllowTransition::waitingForExit:
                waitingForExit_ = true;
                break;
            case AllowTransition::no:
                break;
        }
    }
    return nullptr;
}

StateTransition* LayerController::findRandomTransition(const StateInstance& from) {
    const LayerState* currentState = current_ ? &current_->state() : nullptr;
    const auto& transitions = from.state().transitions();
    int64_t total = 0;
    for (StateTransition* transition : transitions) {
        int64_t weight = 0;
        if (transition->stateTo() != currentState) {
            switch (transitionAllowed(*transition, from, *this, host_)) {
                case AllowTransition::yes:
                    weight = std::max<int64_t>(0, transition->randomWeight());
                    break;
                case AllowTransition::waitingForExit:
                    waitingForExit_ = true;
                    break;
                case AllowTransition::no:
                    break;
            }
        }
        transition->setEvaluatedWeight(weight);
        total += weight;
    }
    if (total <= 0) return nullptr;
    static std::mt19937_64 generator{std::random_device{}()};
    const double r = std::uniform_real_distribution<double>(0.0, 1.0)(generator) *
                     static_cast<double>(total);
    double sum = 0.0;
    for (StateTransition* transition : transitions) {
        sum += static_cast<double>(transition->evaluatedWeight());
        if (sum > r && transition->evaluatedWeight() > 0) {
            useTransitionInLayer(*transition, host_, *this);
            return transition;
        }
    }
    return nullptr;
}

bool LayerController::tryChangeState(const StateInstance* from) {
    if (from == nullptr) return false;
    StateTransition* transition = findAllowedTransition(*from);
    if (transition == nullptr) return false;
    auto taken = std::static_pointer_cast<StateTransition>(transition->shared_from_this());
    reset_.reset();
    // Moves the outgoing instance to from_, disposing the one mixed out before.
    changeState(taken->stateTo(), taken.get());
    transition_ = taken;
    host_.componentOccurred(*taken, StateMachineFireOccurance::onEnter);
    transitionCompleted_ = !isTimed(*taken);
    if (transitionCompleted_) host_.componentOccurred(*taken, StateMachineFireOccurance::onExit);
    // from_ now holds the outgoing instance (set by changeState).
    if (!transitionCompleted_) {
        reset_ = animation_reset::fromStates(from_.get(), current_.get(), core_);
    }
    if (from_ && transitionAppliesExitCondition(*taken, *from_)) {
        if (const auto* playback = from_->animationInstance()) {
            holdAnimation_ = std::static_pointer_cast<LinearAnimation>(
                const_cast<LinearAnimation&>(playback->animation()).shared_from_this());
            holdTime_ = playback->time();
        }
    }
    mixFrom_ = mix_;
    taken->setTransitionProgress(0.0);
    if (mix_ != 0.0) pauseFrom_ = (taken->flags() & pauseOnExitFlag) != 0;
    if (current_) {
        const auto* outgoingAnimation =
            from_ ? dynamic_cast<const AnimationStateInstance*>(from_.get()) : nullptr;
        if (outgoingAnimation != nullptr) {
            current_->advance(outgoingAnimation->animationInstance()->spilledTime(), host_);
            current_->state().setStateProgress(current_->progress());
        } else {
            current_->state().setStateProgress(0.0);
        }
    }
    mix_ = 0.0;
    updateMix(0.0);
    waitingForExit_ = false;
    if (current_) host_.stateChanged(*this, &current_->state());
    return true;
}

void LayerController::changeState(LayerState* state, StateTransition* transition) {
    std::unique_ptr<StateInstance> outgoing = std::move(current_);
    if (outgoing) {
        host_.componentOccurred(outgoing->state(), StateMachineFireOccurance::onExit);
        outgoing->state().setIsCurrentState(false);
        outgoing->state().setStateProgress(0.0);
    }
    if (transition_) transition_->setTransitionProgress(0.0);
    if (transition != nullptr) {
        // The instance mixed out; the one before it is disposed.
        from_ = std::move(outgoing);
    }
    host_.stateEntering(*this, transition, state);
    if (state == nullptr) return;
    state->setIsCurrentState(true);
    state->setStateProgress(0.0);
    current_ = makeStateInstance(*state, core_);
    host_.componentOccurred(*state, StateMachineFireOccurance::onEnter);
}

void LayerController::updateMix(double elapsed) {
    if (transition_ && from_ && isTimed(*transition_)) {
        const double mixTime = transitionMixTime(*transition_, from_->state());
        const double step = mixTime == 0.0 ? 1.0 : elapsed / mixTime;
        mix_ = std::clamp(mix_ + step, 0.0, 1.0);
        if (mix_ == 1.0 && !transitionCompleted_) {
            transitionCompleted_ = true;
            reset_.reset();
            host_.componentOccurred(*transition_, StateMachineFireOccurance::onExit);
        }
        transition_->setTransitionProgress(mix_ == 1.0 ? 0.0 : mix_);
    } else {
        mix_ = 1.0;
    }
}

void LayerController::applyStates() {
    if (reset_) reset_->apply(core_);
    if (holdAnimation_) {
        holdAnimation_->apply(core_, holdTime_, mixFrom_);
        holdAnimation_.reset();
    }
    const auto eased = [&](double mix) {
        return transition_ ? transitionEasedMix(*transition_, mix) : mix;
    };
    if (from_ && mix_ < 1.0) from_->apply(core_, eased(mixFrom_));
    if (current_) current_->apply(core_, eased(mix_));
}

}  // namespace kavo::model
