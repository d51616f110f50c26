#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavo::native {
class BinaryReader;
}

namespace kavo::core {

// Reads a varuint count (or length) of items that take at least
// `minBytesEach` bytes each, and refuses, with native::RangeError, a count
// that the bytes left cannot hold, before anything is allocated for it.
std::size_t readBoundedCount(native::BinaryReader& reader, std::size_t minBytesEach,
                             std::string_view what);

// Type and property keys are ints in the model: a larger number would alias
// a smaller key once narrowed.
bool isKeyInRange(uint64_t key);

// Reads a varuint type or property key; one past the model's int range throws
// native::FormatError.
int64_t readKey(native::BinaryReader& reader, std::string_view what);

}  // namespace kavo::core
