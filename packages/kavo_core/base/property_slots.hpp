#pragma once

#include <optional>
#include <utility>

#include "kavo_core/base/model_object.hpp"

namespace kavo::model {

// The in-memory layers of one property: the stored value and, by setter
// kind, the animated value with its key state and the bound value. Only the
// stored value is journaled, sent and written.
template <class T, bool Animated, bool Bound>
struct PropertySlot {
    explicit PropertySlot(T initial) : stored(std::move(initial)) {}

    T stored;
    std::optional<T> animated;
    std::optional<T> bound;
    KeyState keyState = KeyState::none;

    // Bound, else animated, else stored.
    const T& effective() const {
        if constexpr (Bound) {
            if (bound) return *bound;
        }
        if constexpr (Animated) {
            if (animated) return *animated;
        }
        return stored;
    }
};

template <class T>
using AnimatableSlot = PropertySlot<T, true, true>;
template <class T>
using AnimatableNoBindSlot = PropertySlot<T, true, false>;
template <class T>
using BoundOnlySlot = PropertySlot<T, false, true>;

// Key state of a callback property, which stores no value.
struct CallbackSlot {
    KeyState keyState = KeyState::none;
};

}  // namespace kavo::model
