#include "kavo_core/animation/runtime/listener_inputs.hpp"

#include <algorithm>

#include "core/store/core_context.hpp"
#include "kavo_core/animation/state_machine_listener.hpp"
#include "kavo_core/generated/listener_input_type.hpp"
#include "kavo_core/generated/listener_input_type_pointer_button.hpp"
#include "kavo_core/generated/state_machine_listener_single.hpp"

namespace kavo::model {

std::optional<ListenerType> listenerTypeAt(int64_t ordinal) {
    if (ordinal < 0 || ordinal >= listenerTypeCount) return std::nullopt;
    return static_cast<ListenerType>(ordinal);
}

bool isButtonListenerType(ListenerType type) {
    switch (type) {
        case ListenerType::down:
        case ListenerType::up:
        case ListenerType::click:
        case ListenerType::dragStart:
        case ListenerType::dragEnd:
        case ListenerType::drag:
            return true;
        default:
            return false;
    }
}

bool isPointerListenerType(ListenerType type) {
    return isButtonListenerType(type) || type == ListenerType::enter || type == ListenerType::exit ||
           type == ListenerType::move;
}

bool isFocusRoutedListenerType(ListenerType type) {
    switch (type) {
        case ListenerType::blur:
        case ListenerType::focus:
        case ListenerType::keyboard:
        case ListenerType::textInput:
        case ListenerType::gamepad:
            return true;
        default:
            return false;
    }
}

PointerButton pointerButtonAt(int64_t value) {
    return static_cast<PointerButton>(std::clamp<int64_t>(value, 0, 2));
}

double timeStampSeconds(const PointerEvent* event) {
    if (event == nullptr || !event->timeStampMicros) return 0;
    return static_cast<double>(*event->timeStampMicros) / 1e6;
}

ListenerInputs ListenerInputs::single(ListenerType type) {
    ListenerInputs inputs;
    inputs.single_ = true;
    inputs.buttons_[index(type)] = bit(PointerButton::primary);
    return inputs;
}

ListenerInputs ListenerInputs::plain(const std::vector<std::pair<ListenerType, PointerButton>>& types) {
    ListenerInputs inputs;
    for (const auto& [type, button] : types) inputs.buttons_[index(type)] |= bit(button);
    return inputs;
}

ListenerInputs ListenerInputs::of(const StateMachineListener& listener) {
    if (const auto* single = dynamic_cast<const StateMachineListenerSingle*>(&listener)) {
        // An unknown stored type reacts to nothing.
        const auto type = listenerTypeAt(single->listenerTypeValue());
        if (!type) {
            ListenerInputs none;
            none.single_ = true;
            return none;
        }
        return ListenerInputs::single(*type);
    }
    std::vector<std::pair<ListenerType, PointerButton>> types;
    for (const ListenerInputType* inputType : listenerInputTypesOf(listener)) {
        const auto type = listenerTypeAt(inputType->listenerTypeValue());
        if (!type) continue;
        const auto* withButton = dynamic_cast<const ListenerInputTypePointerButton*>(inputType);
        types.emplace_back(*type, withButton != nullptr ? pointerButtonAt(withButton->pointerButtonValue())
                                                        : PointerButton::primary);
    }
    return ListenerInputs::plain(types);
}

bool ListenerInputs::hasPointerListener(ListenerType type, PointerButton button) const {
    if (single_) return button == PointerButton::primary && hasListener(type);
    if (!isButtonListenerType(type)) return hasListener(type);
    return (buttons_[index(type)] & bit(button)) != 0;
}

bool ListenerInputs::hasListenerOfKind(bool (*isKind)(ListenerType)) const {
    for (int64_t i = 0; i < listenerTypeCount; ++i) {
        const auto type = static_cast<ListenerType>(i);
        if (isKind(type) && hasListener(type)) return true;
    }
    return false;
}

bool ListenerInputs::listensToButton(PointerButton button) const {
    if (single_) return false;
    for (int64_t i = 0; i < listenerTypeCount; ++i) {
        if (isButtonListenerType(static_cast<ListenerType>(i)) && (buttons_[i] & bit(button)) != 0) {
            return true;
        }
    }
    return false;
}

std::vector<ListenerInputType*> listenerInputTypesOf(const StateMachineListener& listener) {
    std::vector<ListenerInputType*> found;
    core::CoreContext* context = listener.nullableContext();
    if (context == nullptr) return found;
    for (const auto& inputType : context->objectsOfType<ListenerInputType>()) {
        if (inputType->listenerId() == listener.id()) found.push_back(inputType.get());
    }
    return found;
}

}  // namespace kavo::model
