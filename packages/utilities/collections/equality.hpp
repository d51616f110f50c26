#pragma once

#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>

namespace kavo::utilities {

namespace detail {

template <typename A, typename B>
bool isSameObject(const A& a, const B& b) {
    if constexpr (std::is_same_v<A, B>) {
        return &a == &b;
    } else {
        return false;
    }
}

// Same length and pairwise equal in iteration order.
template <std::ranges::input_range A, std::ranges::input_range B, typename Equal>
bool pairwiseEquals(const A& a, const B& b, Equal&& equal) {
    if (std::ranges::distance(a) != std::ranges::distance(b)) {
        return false;
    }
    auto right = std::ranges::begin(b);
    for (const auto& left : a) {
        if (!equal(left, *right)) {
            return false;
        }
        ++right;
    }
    return true;
}

template <typename Collection, typename T>
bool collectionContains(const Collection& collection, const T& value) {
    if constexpr (requires { collection.contains(value); }) {
        return collection.contains(value);
    } else {
        for (const auto& element : collection) {
            if (element == value) {
                return true;
            }
        }
        return false;
    }
}

}  // namespace detail

/// True for the same list, false for different lengths, else whether every
/// position holds equal elements (by `equalityCheck` when given).
template <std::ranges::sized_range A, std::ranges::sized_range B, typename Equal = std::equal_to<>>
bool listEquals(const A& a, const B& b, Equal equalityCheck = {}) {
    if (detail::isSameObject(a, b)) {
        return true;
    }
    return detail::pairwiseEquals(a, b, equalityCheck);
}

template <std::ranges::input_range A, std::ranges::input_range B>
bool iterableEquals(const A& a, const B& b) {
    if (detail::isSameObject(a, b)) {
        return true;
    }
    return detail::pairwiseEquals(a, b, std::equal_to<>());
}

/// The nullable form: false when either is absent, also when both are.
template <std::ranges::input_range A, std::ranges::input_range B>
bool iterableEquals(const A* a, const B* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    return iterableEquals(*a, *b);
}

/// True when the lengths are equal and every element of `a` is in `b`.
template <std::ranges::sized_range A, std::ranges::sized_range B>
bool setEquals(const A& a, const B& b) {
    if (std::ranges::size(a) != std::ranges::size(b)) {
        return false;
    }
    for (const auto& element : a) {
        if (!detail::collectionContains(b, element)) {
            return false;
        }
    }
    return true;
}

/// The value shared by all items (the one value an inspector shows for a
/// multi-selection): absent for no items or when some item's value differs
/// from the first one's. Stops at the first differing item.
template <std::ranges::input_range Items, typename ValueOf, typename Equal = std::equal_to<>>
auto equalValue(const Items& items, ValueOf valueOf, Equal equalityCheck = {}) -> std::optional<
    std::decay_t<std::invoke_result_t<ValueOf&, std::ranges::range_reference_t<const Items>>>> {
    auto it = std::ranges::begin(items);
    const auto end = std::ranges::end(items);
    if (it == end) {
        return std::nullopt;
    }
    std::decay_t<std::invoke_result_t<ValueOf&, std::ranges::range_reference_t<const Items>>>
        first = std::invoke(valueOf, *it);
    for (++it; it != end; ++it) {
        if (!equalityCheck(first, std::invoke(valueOf, *it))) {
            return std::nullopt;
        }
    }
    return first;
}

}  // namespace kavo::utilities
