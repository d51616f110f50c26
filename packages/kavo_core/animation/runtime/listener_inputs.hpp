#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kavo_core/animation/runtime/pointer_input.hpp"

namespace kavo::model {

class ListenerInputType;
class StateMachineListener;

// Which types, with which pointer buttons, a listener reacts to: read once
// when its runtime is built so pointer events never walk the model.
class ListenerInputs {
public:
    ListenerInputs() = default;
    // A single-type listener: its one type, primary button only.
    static ListenerInputs single(ListenerType type);
    // A plain listener's input types, each a type and a button.
    static ListenerInputs plain(const std::vector<std::pair<ListenerType, PointerButton>>& types);
    // The listener's single type, or its input types in its document.
    static ListenerInputs of(const StateMachineListener& listener);

    bool isSingle() const { return single_; }
    bool hasListener(ListenerType type) const { return buttons_[index(type)] != 0; }
    // Listens to some type of a kind (pointer, focus-routed, ...).
    bool hasListenerOfKind(bool (*isKind)(ListenerType)) const;
    // Button types need the exact button; a single listener answers for
    // the primary button only.
    bool hasPointerListener(ListenerType type, PointerButton button) const;
    // Plain listeners only: some button type listens to the button.
    bool listensToButton(PointerButton button) const;

private:
    static std::size_t index(ListenerType type) { return static_cast<std::size_t>(type); }
    static uint8_t bit(PointerButton button) { return uint8_t(1u << static_cast<unsigned>(button)); }

    bool single_ = false;
    // Per type: the buttons it is listened to with; any bit means listened.
    std::array<uint8_t, listenerTypeCount> buttons_{};
};

// The input types of a listener in its document, in document order.
std::vector<ListenerInputType*> listenerInputTypesOf(const StateMachineListener& listener);

}  // namespace kavo::model
