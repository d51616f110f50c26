#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace kavo::utilities {

/// The localised text table as the state names read it; the editor's string
/// tables implement it.
class UIStringsLookup {
public:
    virtual ~UIStringsLookup() = default;
    /// The text for `key`, or absent.
    virtual std::optional<std::string> withKeyNullable(std::string_view key) const = 0;
};

/// What the names read of a state-machine layer state.
class DisplayNamedState {
public:
    virtual ~DisplayNamedState() = default;
    /// The state's own name, or its animation's; absent when it has neither.
    virtual std::optional<std::string> displayString() const = 0;
    /// The text key of the state's kind ("animation_state", "any_state", ...).
    virtual std::string displayStringKey() const = 0;
};

/// What the names read of a state transition: the states it leaves and enters,
/// either absent while unresolved.
class DisplayNamedTransition {
public:
    virtual ~DisplayNamedTransition() = default;
    virtual const DisplayNamedState* sourceState() const = 0;
    virtual const DisplayNamedState* targetState() const = 0;
};

/// "?" without a state; else its display string, else the localised text of
/// its kind ("?" when the table has none).
std::string stateDisplayName(const UIStringsLookup& strings, const DisplayNamedState* state);

/// A state's name, "source -> target" for a transition, "?" for anything else.
std::string layerComponentDisplayName(const UIStringsLookup& strings,
                                      const DisplayNamedState* state,
                                      const DisplayNamedTransition* transition);

template <typename Component>
std::string layerComponentDisplayName(const UIStringsLookup& strings, const Component* component) {
    static_assert(std::is_polymorphic_v<Component>, "layer components are polymorphic");
    return layerComponentDisplayName(strings, dynamic_cast<const DisplayNamedState*>(component),
                                     dynamic_cast<const DisplayNamedTransition*>(component));
}

}  // namespace kavo::utilities
