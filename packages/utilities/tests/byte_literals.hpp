#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kavo {

// Bytes written as a list of small ints, for golden encodings in tests.
inline std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> result;
    result.reserve(values.size());
    for (int value : values) result.push_back(static_cast<std::uint8_t>(value));
    return result;
}

}  // namespace kavo
