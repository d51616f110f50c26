#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::core {

[[noreturn]] void throwCountPastTheEnd(uint64_t count, std::size_t offset, std::size_t remaining,
                                       std::string_view what);
[[noreturn]] void throwKeyOutOfRange(uint64_t key, std::size_t offset, std::string_view what);

// Reads a varuint count (or length) of items that take at least
// `minBytesEach` bytes each, and refuses, with native::RangeError, a count
// that the bytes left cannot hold, before anything is allocated for it.
// Inline: a change set reads two of these per change, and a constant
// minBytesEach makes the bound a multiplication.
inline std::size_t readBoundedCount(native::BinaryReader& reader, std::size_t minBytesEach,
                                    std::string_view what) {
    const std::size_t offset = reader.readIndex();
    const uint64_t count = reader.readVarUint();
    if (count > reader.remaining() / minBytesEach) [[unlikely]] {
        throwCountPastTheEnd(count, offset, reader.remaining(), what);
    }
    return static_cast<std::size_t>(count);
}

// Type and property keys are ints in the model: a larger number would alias
// a smaller key once narrowed.
inline bool isKeyInRange(uint64_t key) {
    return key <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
}

// Reads a varuint type or property key; one past the model's int range throws
// native::FormatError.
inline int64_t readKey(native::BinaryReader& reader, std::string_view what) {
    const std::size_t offset = reader.readIndex();
    const uint64_t key = reader.readVarUint();
    if (!isKeyInRange(key)) [[unlikely]] throwKeyOutOfRange(key, offset, what);
    return static_cast<int64_t>(key);
}

}  // namespace kavo::core
