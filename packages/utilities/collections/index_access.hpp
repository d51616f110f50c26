#pragma once

#include <charconv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace kavo::utilities {

namespace detail {

[[noreturn]] inline void throwNoElement() {
    throw std::out_of_range("No element");
}

}  // namespace detail

/// The element at `index` when it is within the list, else the first element.
template <typename T>
const T& elementAtOrFirst(const std::vector<T>& list, std::int64_t index) {
    if (list.empty()) {
        detail::throwNoElement();
    }
    if (index >= 0 && static_cast<std::uint64_t>(index) < list.size()) {
        return list[static_cast<std::size_t>(index)];
    }
    return list.front();
}

/// The element at `index` when `index` is below the length, else the first
/// element. A negative index is a range error, not a fallback.
template <typename T>
const T& safeIndex(const std::vector<T>& list, std::int64_t index) {
    if (index < 0) {
        throw std::out_of_range("Index out of range: " + std::to_string(index));
    }
    if (static_cast<std::uint64_t>(index) < list.size()) {
        return list[static_cast<std::size_t>(index)];
    }
    if (list.empty()) {
        detail::throwNoElement();
    }
    return list.front();
}

/// The text form of a plain value: texts as they are, bools as "true" and
/// "false", numbers in their shortest decimal form (2.5 is "2.5").
template <typename T>
std::string textOf(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_arithmetic_v<T>) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    } else if constexpr (requires { std::visit([](const auto&) {}, value); }) {
        return std::visit([](const auto& alternative) { return textOf(alternative); }, value);
    } else {
        return value.toString();
    }
}

/// The text forms of the elements joined with "_": a key for maps of value
/// lists.
template <typename List>
std::string listToHash(const List& list) {
    std::string result;
    bool first = true;
    for (const auto& element : list) {
        if (!first) {
            result += '_';
        }
        first = false;
        result += textOf(element);
    }
    return result;
}

}  // namespace kavo::utilities
