#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ranges>

namespace kavo::utilities {

template <typename A, typename B>
struct Pair {
    A first;
    B second;

    bool operator==(const Pair&) const = default;
};

template <typename A, typename B>
Pair(A, B) -> Pair<A, B>;

/// Lazy pairs of the elements at the same positions of `a` and `b`, up to the
/// shorter length. Both must outlive the sequence.
template <std::ranges::random_access_range A, std::ranges::random_access_range B>
requires std::ranges::sized_range<A> && std::ranges::sized_range<B>
auto zipPairIterable(const A& a, const B& b) {
    const std::size_t length = std::min<std::size_t>(std::ranges::size(a), std::ranges::size(b));
    return std::views::iota(std::size_t{0}, length) |
           std::views::transform([&a, &b](std::size_t i) {
               using First = std::ranges::range_value_t<A>;
               using Second = std::ranges::range_value_t<B>;
               return Pair<First, Second>{std::ranges::begin(a)[i], std::ranges::begin(b)[i]};
           });
}

}  // namespace kavo::utilities

template <typename A, typename B>
struct std::hash<kavo::utilities::Pair<A, B>> {
    std::size_t operator()(const kavo::utilities::Pair<A, B>& pair) const {
        const std::size_t first = std::hash<A>()(pair.first);
        const std::size_t second = std::hash<B>()(pair.second);
        return first ^ (second + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};
