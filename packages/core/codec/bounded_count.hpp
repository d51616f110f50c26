#pragma once

#include <cstddef>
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

}  // namespace kavo::core
