#include "core/codec/bounded_count.hpp"

#include <string>

#include "kavo_native/binary/binary_reader.hpp"

namespace kavo::core {

std::size_t readBoundedCount(native::BinaryReader& reader, std::size_t minBytesEach,
                             std::string_view what) {
    const std::size_t offset = reader.readIndex();
    const uint64_t count = reader.readVarUint();
    const std::size_t remaining = reader.remaining();
    if (count > remaining / minBytesEach) {
        throw native::RangeError(std::string(what) + " " + std::to_string(count) + " at offset " +
                                 std::to_string(offset) + " exceeds the " +
                                 std::to_string(remaining) + " bytes left");
    }
    return static_cast<std::size_t>(count);
}

}  // namespace kavo::core
