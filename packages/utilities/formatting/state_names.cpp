#include "utilities/formatting/state_names.hpp"

namespace kavo::utilities {

std::string stateDisplayName(const UIStringsLookup& strings, const DisplayNamedState* state) {
    if (state == nullptr) {
        return "?";
    }
    if (auto own = state->displayString()) {
        return *own;
    }
    return strings.withKeyNullable(state->displayStringKey()).value_or("?");
}

std::string layerComponentDisplayName(const UIStringsLookup& strings,
                                      const DisplayNamedState* state,
                                      const DisplayNamedTransition* transition) {
    if (state != nullptr) {
        return stateDisplayName(strings, state);
    }
    if (transition != nullptr) {
        return stateDisplayName(strings, transition->sourceState()) + " -> " +
               stateDisplayName(strings, transition->targetState());
    }
    return "?";
}

}  // namespace kavo::utilities
