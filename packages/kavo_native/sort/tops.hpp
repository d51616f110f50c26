#pragma once

#include <algorithm>
#include <concepts>
#include <functional>
#include <ranges>
#include <unordered_set>
#include <vector>

namespace kavo::native {

/// Anything whose `parent()` (reached through `->`) is a nullable item of its
/// own kind; roots answer null.
template <typename T>
concept Parentable = requires(const T& item) {
    { item->parent() } -> std::convertible_to<T>;
};

namespace detail {

template <typename Items, typename T>
bool containsItem(const Items& items, const T& item) {
    if constexpr (requires { items.contains(item); }) {
        return items.contains(item);
    } else {
        return std::ranges::find(items, item) != std::ranges::end(items);
    }
}

}  // namespace detail

/// The items that have no ancestor in `items`, in the order of `items`, each
/// once.
template <std::ranges::input_range Items, typename T = std::ranges::range_value_t<Items>,
          typename Hash = std::hash<T>>
requires Parentable<T> std::vector<T> tops(const Items& items) {
    const std::unordered_set<T, Hash> members(std::ranges::begin(items), std::ranges::end(items));
    std::unordered_set<T, Hash> added;
    std::vector<T> result;
    for (const T item : items) {
        bool covered = false;
        for (T ancestor = item->parent(); ancestor; ancestor = ancestor->parent()) {
            if (members.contains(ancestor)) {
                covered = true;
                break;
            }
        }
        if (!covered && added.insert(item).second) {
            result.push_back(item);
        }
    }
    return result;
}

/// Whether `item` itself or any of its ancestors is in `items`.
template <Parentable T, typename Items>
bool isChildOf(const T& item, const Items& items) {
    for (T current = item; current; current = current->parent()) {
        if (detail::containsItem(items, current)) {
            return true;
        }
    }
    return false;
}

}  // namespace kavo::native
