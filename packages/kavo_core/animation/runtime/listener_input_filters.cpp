#include "kavo_core/animation/runtime/listener_input_filters.hpp"

#include "core/store/core_context.hpp"
#include "kavo_core/animation/runtime/listener_inputs.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/generated/gamepad_input.hpp"
#include "kavo_core/generated/keyboard_input.hpp"
#include "kavo_core/generated/listener_input_type_gamepad.hpp"
#include "kavo_core/generated/listener_input_type_keyboard.hpp"

namespace kavo::model {

namespace {

// Entries of each input type of exactly the class `Type`, in order.
template <class Type, class Entry, class Filter, class Make>
std::vector<std::vector<Filter>> filterInputTypesOf(const StateMachineListener& listener, Make make) {
    std::vector<std::vector<Filter>> types;
    core::CoreContext* context = listener.nullableContext();
    if (context == nullptr) return types;
    for (ListenerInputType* inputType : listenerInputTypesOf(listener)) {
        if (typeid(*inputType) != typeid(Type)) continue;
        std::vector<Filter> entries;
        for (const auto& entry : context->objectsOfType<Entry>()) {
            if (entry->targetId() == inputType->id()) entries.push_back(make(*entry));
        }
        types.push_back(std::move(entries));
    }
    return types;
}

bool keyboardInputMatches(const KeyboardInputFilter& filter, int64_t key, int64_t modifiers, bool isPressed,
                          bool isRepeat) {
    if (filter.keyType != -1 && filter.keyType != key) return false;
    if (filter.modifiers != modifiers) return false;
    if ((filter.keyPhase & 7) == 0) return false;
    if (!isPressed) return (filter.keyPhase & 4) != 0;
    return (filter.keyPhase & (isRepeat ? 2 : 1)) != 0;
}

bool gamepadInputMatches(const GamepadInputFilter& filter, const GamepadListenerInvocation& invocation) {
    if (filter.kind == 2) return invocation.kind == GamepadInvocationKind::connected;
    if (filter.kind == 3) return invocation.kind == GamepadInvocationKind::disconnected;
    if (filter.kind != 0 && filter.kind != 1) return false;
    if (invocation.kind != GamepadInvocationKind::event || !invocation.change) return false;
    const bool button = filter.kind == 0;
    const GamepadInputChange& change = *invocation.change;
    if (change.kind != (button ? GamepadInputChangeKind::button : GamepadInputChangeKind::axis)) return false;
    int index = change.index;
    if (filter.mapping == 0) {
        if (button ? !invocation.hasStandardButton : !invocation.hasStandardAxis) return false;
        index = button ? invocation.standardButtonIndex : invocation.standardAxisIndex;
    }
    if (index != filter.inputIndex) return false;
    if (!button) return true;
    if ((filter.buttonPhase & 3) == 0) return false;
    // A value that is not a number is a release.
    const bool pressed = change.value >= 0.5;
    return (filter.buttonPhase & (pressed ? 1 : 2)) != 0;
}

template <class Filter, class Matches>
bool constraintsMet(const std::vector<std::vector<Filter>>& types, Matches matches) {
    for (const auto& entries : types) {
        if (entries.empty()) return true;
        for (const Filter& entry : entries) {
            if (matches(entry)) return true;
        }
    }
    return false;
}

}  // namespace

KeyboardInputTypes keyboardInputTypesOf(const StateMachineListener& listener) {
    return filterInputTypesOf<ListenerInputTypeKeyboard, KeyboardInput, KeyboardInputFilter>(
        listener, [](const KeyboardInput& input) {
            return KeyboardInputFilter{input.keyType(), input.keyPhase(), input.modifiers()};
        });
}

GamepadInputTypes gamepadInputTypesOf(const StateMachineListener& listener) {
    return filterInputTypesOf<ListenerInputTypeGamepad, GamepadInput, GamepadInputFilter>(
        listener, [](const GamepadInput& input) {
            return GamepadInputFilter{input.kind(), input.mapping(), input.inputIndex(), input.buttonPhase()};
        });
}

bool keyboardListenerConstraintsMet(const KeyboardInputTypes& types, int64_t key, int64_t modifiers,
                                    bool isPressed, bool isRepeat) {
    return constraintsMet(types, [&](const KeyboardInputFilter& filter) {
        return keyboardInputMatches(filter, key, modifiers, isPressed, isRepeat);
    });
}

bool gamepadListenerConstraintsMet(const GamepadInputTypes& types, const GamepadListenerInvocation& invocation) {
    return constraintsMet(types,
                          [&](const GamepadInputFilter& filter) { return gamepadInputMatches(filter, invocation); });
}

}  // namespace kavo::model
