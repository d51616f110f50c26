#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/store/id.hpp"

namespace kavo::model {

class KeyedCallbackReporter;
class LayerController;
class LayerState;
class ScriptedTransitionCondition;
class StateTransition;
class StateMachineLayerComponent;
enum class StateMachineFireOccurance : int64_t;

// The present value of one input of a running machine.
struct RuntimeInput {
    enum class Kind : uint8_t { boolean, number, trigger };
    Kind kind = Kind::boolean;
    bool boolValue = false;  // a trigger's: fired this frame
    double numberValue = 0.0;
    // Layers that took a transition on this firing (triggers).
    std::vector<const LayerController*> usedInLayers;

    bool isUsedInLayer(const LayerController& layer) const;
    // False when the layer already used it.
    bool useInLayer(const LayerController& layer);
};

// An integer or an id read by a comparand; exactly one is set.
struct UintOrId {
    std::optional<int64_t> integer;
    std::optional<core::Id> id;
};

// What the layer runtime asks of the state machine controller that owns
// it. Data binding, focus, scripts, events and listener actions live
// there; each answer here defaults to "nothing", which a condition treats
// as not holding.
class StateMachineHost {
public:
    virtual ~StateMachineHost() = default;

    // None when the id names no input of the machine.
    virtual RuntimeInput* input(const core::Id& inputId) = 0;
    // The effective number of the controller's copy of a bindable property;
    // none without a copy or for a copy that is not a number.
    virtual std::optional<double> bindableNumber(const core::Id&) { return std::nullopt; }
    virtual std::optional<UintOrId> bindableUintOrId(const core::Id&, const LayerController&) {
        return std::nullopt;
    }
    // The layer took a transition on the view-model value behind the property.
    virtual void useBindableInLayer(const core::Id&, const LayerController&) {}
    // Width and height of the artboard; none without one.
    virtual std::optional<std::pair<double, double>> artboardSize() { return std::nullopt; }
    // None without a focus manager; else whether the object has focus.
    virtual std::optional<bool> isFocused(const core::Id&) { return std::nullopt; }
    // None when the script cannot run or gives no boolean.
    virtual std::optional<bool> evaluateScript(const ScriptedTransitionCondition&) {
        return std::nullopt;
    }
    // Fires the events and performs the listener actions of a state or
    // transition that occur at `occurrence`.
    virtual void componentOccurred(const StateMachineLayerComponent&, StateMachineFireOccurance) {}
    virtual void stateChanged(const LayerController&, const LayerState*) {}
    // A layer leaves its state (after the exit events) for `state`, none
    // when it ends; `transition` is the one taken, if any.
    virtual void stateEntering(const LayerController&, const StateTransition*, const LayerState*) {}
    // A layer changed state more often than allowed in one frame.
    virtual void stateChangesExceeded(const LayerController&) {}
    virtual KeyedCallbackReporter* keyedCallbackReporter() { return nullptr; }
};

}  // namespace kavo::model
