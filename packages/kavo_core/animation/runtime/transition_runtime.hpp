#pragma once

#include <cstdint>

namespace kavo::model {

class LayerController;
class LayerState;
class StateInstance;
class StateMachineHost;
class StateTransition;
class TransitionCondition;

enum class AllowTransition : uint8_t { no, waitingForExit, yes };

// The operation of a value condition, by its stored index.
enum class TransitionConditionOp : uint8_t {
    equal,
    notEqual,
    lessThanOrEqual,
    greaterThanOrEqual,
    lessThan,
    greaterThan,
};

// With a NaN on either side only notEqual holds. A stored index past the
// known operations (from a file or a peer) never holds.
bool compareNumbers(int64_t opValue, double a, double b);

// Whether the condition holds now for the layer.
bool evaluateCondition(const TransitionCondition& condition, StateMachineHost& host,
                       const LayerController& layer);
// The layer took a transition that has this condition.
void useConditionInLayer(const TransitionCondition& condition, StateMachineHost& host,
                         const LayerController& layer);

// May the layer leave `from` through the transition now.
AllowTransition transitionAllowed(const StateTransition& transition, const StateInstance& from,
                                  const LayerController& layer, StateMachineHost& host);
void useTransitionInLayer(const StateTransition& transition, StateMachineHost& host,
                          const LayerController& layer);
// Seconds of the mix out of `state`.
double transitionMixTime(const StateTransition& transition, const LayerState& state);
double transitionExitTimeSeconds(const StateTransition& transition, const LayerState& state,
                                 bool absolute = false);
bool transitionAppliesExitCondition(const StateTransition& transition, const StateInstance& from);
// The eased mix. Interpolators are shared with keyframes; the value form
// serves every kind, including those without a plain transform.
double transitionEasedMix(const StateTransition& transition, double mix);

}  // namespace kavo::model
