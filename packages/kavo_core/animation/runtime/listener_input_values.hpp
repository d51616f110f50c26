#pragma once

#include <cstdint>
#include <vector>

#include "kavo_core/animation/runtime/pointer_input.hpp"
#include "kavo_core/data_bind/data_values/data_type.hpp"

namespace kavo::model {

class BindableProperty;
class StateMachineListener;

// A value an action can read out of a listener invocation: kind 1..11
// (pointer x, y, delta x, delta y; key pressed; text; focused; gamepad
// button pressed, button value, axis value, changed value) with the button
// or axis index it reads. `mapping` names the gamepad layout of the index
// and takes no part in equality.
struct ListenerInputValueSource {
    int kind = 0;
    int index = 0;
    int mapping = 0;

    DataType dataType() const;
    bool operator==(const ListenerInputValueSource& other) const {
        return kind == other.kind && index == other.index;
    }
};

// The sources that make sense for `listener`, in a fixed order and without
// repeats: what the inspector offers and a view-model change may read.
std::vector<ListenerInputValueSource> availableListenerInputValues(const StateMachineListener& listener);

// Writes the value of source `kind` at `index` read from `invocation` into
// `property`. False, writing nothing, when the invocation does not carry
// that value or the property is not exactly of its type (number, boolean,
// string).
bool applyListenerInputValue(BindableProperty& property, int64_t kind, int64_t index,
                             const ListenerInvocation& invocation);

}  // namespace kavo::model
