#include "core/codec/wire_reading.hpp"

#include <limits>
#include <string>

#include "kavo_native/binary/binary_errors.hpp"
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

bool isKeyInRange(uint64_t key) {
    return key <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
}

int64_t readKey(native::BinaryReader& reader, std::string_view what) {
    const std::size_t offset = reader.readIndex();
    const uint64_t key = reader.readVarUint();
    if (!isKeyInRange(key)) {
        throw native::FormatError(std::string(what) + " key " + std::to_string(key) +
                                  " at offset " + std::to_string(offset) + " is out of range");
    }
    return static_cast<int64_t>(key);
}

}  // namespace kavo::core
