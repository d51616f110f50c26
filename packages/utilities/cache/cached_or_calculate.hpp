#pragma once

#include <any>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace kavo::utilities {

/// Memo on a plain map: stores `calculate()` under `key` when the map has no
/// entry for it, and returns the stored entry as a `T`.
///
/// With a map of `std::any` (one cache shared by several kinds of result), an
/// entry stored as another type is an error, not a silent recalculation. For
/// other maps `T` may be left out.
template <typename T = void, typename Map, typename Key, typename Calculate>
auto& getCachedOrCalculate(Map& cache, const Key& key, Calculate&& calculate) {
    auto found = cache.find(key);
    if (found == cache.end()) {
        found = cache.emplace(key, std::forward<Calculate>(calculate)()).first;
    }
    if constexpr (std::is_same_v<typename Map::mapped_type, std::any>) {
        static_assert(!std::is_void_v<T>, "name the type stored in a std::any cache");
        T* value = std::any_cast<T>(&found->second);
        if (value == nullptr) {
            throw std::logic_error("Cached value has another type than requested");
        }
        return *value;
    } else {
        static_assert(std::is_void_v<T> || std::is_same_v<typename Map::mapped_type, T>,
                      "T must be the map's value type");
        return found->second;
    }
}

}  // namespace kavo::utilities
