#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

namespace kavo::utilities {

/// Erases the last element equal to `value`; answers whether one was found.
/// Searching from the back keeps taking back the latest additions (undo of a
/// bulk add) linear overall.
template <typename T, typename U>
bool eraseLastMatch(std::vector<T>& list, const U& value) {
    auto found = std::find(list.rbegin(), list.rend(), value);
    if (found == list.rend()) return false;
    list.erase(std::next(found).base());
    return true;
}

}  // namespace kavo::utilities
