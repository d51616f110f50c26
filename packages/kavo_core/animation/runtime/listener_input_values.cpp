#include "kavo_core/animation/runtime/listener_input_values.hpp"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "kavo_core/animation/runtime/listener_input_filters.hpp"
#include "kavo_core/animation/runtime/listener_inputs.hpp"
#include "kavo_core/generated/bindable_property_boolean.hpp"
#include "kavo_core/generated/bindable_property_number.hpp"
#include "kavo_core/generated/bindable_property_string.hpp"

namespace kavo::model {

DataType ListenerInputValueSource::dataType() const {
    switch (kind) {
        case 1: case 2: case 3: case 4: case 9: case 10: case 11: return DataType::number;
        case 5: case 7: case 8: return DataType::boolean;
        case 6: return DataType::string;
        default: return DataType::none;
    }
}

namespace {

// Gamepads report 17 standard buttons and 6 standard axes.
constexpr int standardGamepadButtons = 17;
constexpr int standardGamepadAxes = 6;

void addInputValue(std::vector<ListenerInputValueSource>& values, ListenerInputValueSource source) {
    if (std::find(values.begin(), values.end(), source) == values.end()) values.push_back(source);
}

}  // namespace

std::vector<ListenerInputValueSource> availableListenerInputValues(const StateMachineListener& listener) {
    std::vector<ListenerInputValueSource> values;
    const ListenerInputs inputs = ListenerInputs::of(listener);
    if (inputs.hasListenerOfKind(isPointerListenerType)) {
        for (int kind = 1; kind <= 4; ++kind) addInputValue(values, {kind});
    }
    if (inputs.hasListener(ListenerType::keyboard)) addInputValue(values, {5});
    if (inputs.hasListener(ListenerType::textInput)) addInputValue(values, {6});
    if (inputs.hasListener(ListenerType::focus) || inputs.hasListener(ListenerType::blur)) {
        addInputValue(values, {7});
    }
    if (!inputs.hasListener(ListenerType::gamepad)) return values;
    const GamepadInputTypes types = gamepadInputTypesOf(listener);
    bool matchesAnything = types.empty();
    for (const auto& entries : types) {
        if (entries.empty()) matchesAnything = true;
        for (const GamepadInputFilter& entry : entries) {
            const int index = static_cast<int>(entry.inputIndex);
            const int mapping = static_cast<int>(entry.mapping);
            if (entry.kind == 0) {
                addInputValue(values, {8, index, mapping});
                addInputValue(values, {9, index, mapping});
            } else if (entry.kind == 1) {
                addInputValue(values, {10, index, mapping});
            }
        }
    }
    if (matchesAnything) {
        addInputValue(values, {11});
        for (int axis = 0; axis < standardGamepadAxes; ++axis) addInputValue(values, {10, axis});
        for (int button = 0; button < standardGamepadButtons; ++button) {
            addInputValue(values, {8, button});
            addInputValue(values, {9, button});
        }
    }
    return values;
}

namespace {

// Each writer takes only its own holder type, not kinds derived from it.
template <class Holder, class Value>
bool writeInputValue(BindableProperty& property, Value value) {
    if (typeid(property) != typeid(Holder)) return false;
    static_cast<Holder&>(property).setPropertyValue(std::move(value));
    return true;
}

double gamepadValueAt(const std::shared_ptr<const std::vector<double>>& values, int64_t index) {
    if (values == nullptr || index < 0 || static_cast<std::size_t>(index) >= values->size()) return 0;
    return (*values)[static_cast<std::size_t>(index)];
}

}  // namespace

bool applyListenerInputValue(BindableProperty& property, int64_t kind, int64_t index,
                             const ListenerInvocation& invocation) {
    if (const auto* pointer = std::get_if<PointerListenerInvocation>(&invocation)) {
        switch (kind) {
            case 1: return writeInputValue<BindablePropertyNumber>(property, pointer->position.x);
            case 2: return writeInputValue<BindablePropertyNumber>(property, pointer->position.y);
            case 3:
                return writeInputValue<BindablePropertyNumber>(property,
                                                              pointer->position.x - pointer->previousPosition.x);
            case 4:
                return writeInputValue<BindablePropertyNumber>(property,
                                                              pointer->position.y - pointer->previousPosition.y);
            default: return false;
        }
    }
    if (const auto* key = std::get_if<KeyboardListenerInvocation>(&invocation)) {
        return kind == 5 && writeInputValue<BindablePropertyBoolean>(property, key->isPressed);
    }
    if (const auto* text = std::get_if<TextInputListenerInvocation>(&invocation)) {
        return kind == 6 && writeInputValue<BindablePropertyString>(property, text->text);
    }
    if (const auto* focus = std::get_if<FocusListenerInvocation>(&invocation)) {
        return kind == 7 && writeInputValue<BindablePropertyBoolean>(property, focus->focused);
    }
    const auto* gamepad = std::get_if<GamepadListenerInvocation>(&invocation);
    if (gamepad == nullptr) return false;
    if (kind == 11) {
        return gamepad->change && writeInputValue<BindablePropertyNumber>(property, gamepad->change->value);
    }
    if (gamepad->kind == GamepadInvocationKind::disconnected) return false;
    switch (kind) {
        case 8: {
            const bool pressed = index >= 0 && index < 63 && ((gamepad->buttonMask >> index) & 1u) != 0;
            return writeInputValue<BindablePropertyBoolean>(property, pressed);
        }
        case 9: return writeInputValue<BindablePropertyNumber>(property, gamepadValueAt(gamepad->buttons, index));
        case 10: return writeInputValue<BindablePropertyNumber>(property, gamepadValueAt(gamepad->axes, index));
        default: return false;
    }
}

}  // namespace kavo::model
