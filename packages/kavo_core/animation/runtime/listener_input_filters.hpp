#pragma once

#include <cstdint>
#include <vector>

#include "kavo_core/animation/gamepad_batch_decoder.hpp"

namespace kavo::model {

class StateMachineListener;

// One keyboard input entry: -1 is any key; phase bits 1 press, 2 repeat,
// 4 release; modifier bits compared exactly.
struct KeyboardInputFilter {
    int64_t keyType = -1;
    int64_t keyPhase = 0;
    int64_t modifiers = 0;
};
// One gamepad input entry: kind 0 button, 1 axis, 2 connected, 3
// disconnected; mapping 0 compares standard indices; phase bits 1 pressed,
// 2 released.
struct GamepadInputFilter {
    int64_t kind = 0;
    int64_t mapping = 0;
    int64_t inputIndex = 0;
    int64_t buttonPhase = 1;
};
// A listener's keyboard or gamepad input types in order, each with its
// entries; an input type without entries lets everything through.
using KeyboardInputTypes = std::vector<std::vector<KeyboardInputFilter>>;
using GamepadInputTypes = std::vector<std::vector<GamepadInputFilter>>;

// Read from the listener's input types in its document; a single-type
// listener has none.
KeyboardInputTypes keyboardInputTypesOf(const StateMachineListener& listener);
GamepadInputTypes gamepadInputTypesOf(const StateMachineListener& listener);

bool keyboardListenerConstraintsMet(const KeyboardInputTypes& types, int64_t key, int64_t modifiers,
                                    bool isPressed, bool isRepeat);
bool gamepadListenerConstraintsMet(const GamepadInputTypes& types, const GamepadListenerInvocation& invocation);

}  // namespace kavo::model
